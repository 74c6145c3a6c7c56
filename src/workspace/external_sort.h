#pragma once

#include "workspace/number_list.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

// Sorts or de-duplicates a number list larger than the memory it may use. The list
// arrives in pieces; each piece is sorted in memory and written to a temporary file
// (a run), and merge() reads the runs side by side and writes the whole list in text
// order: the same file SortText or RemoveDuplicates followed by a save would give.
// The runs need about as much free disk space as the list's file.
class ExternalSort {
public:
    // The runs go to a new folder under `tempFolder`, removed again with this object.
    explicit ExternalSort(const QString &tempFolder);
    ~ExternalSort();
    ExternalSort(const ExternalSort &) = delete;
    ExternalSort &operator=(const ExternalSort &) = delete;

    // False (with the reason) when the folder for the runs could not be made.
    bool isValid(QString *error) const;
    // Sorts `piece` and writes it as the next run; the piece is left empty.
    bool addPiece(NumberList &piece, QString *error);
    int runCount() const { return m_runs; }

    struct Result {
        qint64 written = 0; // entries in the output
        qint64 removed = 0; // copies dropped by a de-duplication
    };
    // Writes the entries of every run to `output` in text order. With `dedupe` an
    // entry equal, byte for byte, to the one before it is dropped, and the dropped
    // copies go to `removedPath` (unless empty) in descending text order, as
    // RemoveDuplicates hands them back. On failure neither file is left half written.
    bool merge(const QString &output, bool dedupe, const QString &removedPath, Result *result, QString *error);

private:
    QString runPath(int run) const;

    std::unique_ptr<QTemporaryDir> m_folder;
    int m_runs = 0;
};
