#pragma once

#include "workspace/carrier.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// One workspace operation of a batch run, with the settings its window dialog would
// hold. Steps run in the order they were given on the command line.
struct BatchStep {
    enum class Kind {
        Sort,
        Shuffle,
        Dedupe,
        PhoneBook,
        RemoveNonMobile,
        Normalize,
        Carriers,
        Locations,
        Annotate,
        Segments,
        KeepLeading,
        KeepTrailing,
        DropLeading,
        DropTrailing,
        AddPrefix,
        AddSuffix,
        DeletePrefix,
        DeleteSuffix,
        KeepFirst,
        Export,
        Generate,
        GenerateFile,
    };

    Kind kind = Kind::Sort;
    QString option;               // the option as typed, for messages
    QString value;                // file, folder, digit list or affix text
    qint64 count = 0;             // keep the first N characters
    QString removedFile;          // cleaning steps: where the removed entries go (empty: nowhere)
    std::optional<quint32> start; // shuffle and random generation: fixed generator start
    // batch export
    qint64 perFile = 1000;
    qint64 fileLimit = -1; // -1: as many files as needed; 0: none, only the folder
    QString baseName;
    // generation
    qint64 quantity = 10000;
    bool random = false;
    std::optional<QString> trailing;
};

// What the command line asked for.
struct BatchCommand {
    bool help = false;
    bool quiet = false;
    QStringList inputs;            // number files in order; "-" is standard input
    std::optional<QString> output; // "-" is standard output
    QString database;              // location database; empty: param.dat beside the program
    // The memory a lone --sort or --dedupe may hold (bytes); a list larger than that is
    // sorted in pieces through temporary files. 0: a third of the machine's memory.
    qint64 memory = 0;
    // The carrier table of --remove-non-mobile and --carriers; none given: as config.ini
    // beside the program says ([number] 号段表), like the window.
    std::optional<NumberingPlan> plan;
    std::vector<BatchStep> steps;
};

// Parses the arguments (without the program name). On a mistake returns false with
// `error` naming the offending argument.
bool ParseBatchArguments(const QStringList &arguments, BatchCommand *command, QString *error);

// The --help text, in Chinese and English.
QString BatchUsage();
