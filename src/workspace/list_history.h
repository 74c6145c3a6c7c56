#pragma once

#include "workspace/background_release.h"
#include "workspace/number_list.h"

#include <QString>

#include <deque>
#include <vector>

// The workspace's undo and redo: the lists as they were before (or, for redo, after)
// the last operations. Steps hold whole lists, moved in and out by swapping, so taking
// an operation back costs no copy however long the list is. Memory is bounded: when
// the steps together hold more than the budget, the oldest are dropped, and dropped
// lists are freed off the caller's thread.
class ListHistory {
public:
    static constexpr qint64 DefaultBudget = qint64(1) << 30; // 1 GiB of lists
    static constexpr int MaxSteps = 10;

    explicit ListHistory(qint64 budgetBytes = DefaultBudget) : m_budget(budgetBytes) {}

    // An operation named `name` changed the list: `before` (taken, left empty) is the
    // list as it was, `page` the page shown then. Clears the redo steps. Keeps at most
    // MaxSteps steps; returns how many had to be dropped to stay within the memory budget
    // (the new one included when it alone is larger than the budget).
    int Record(const QString &name, NumberList &&before, qint64 page);

    bool CanUndo() const { return !m_undo.empty(); }
    bool CanRedo() const { return !m_redo.empty(); }
    QString UndoName() const { return CanUndo() ? m_undo.back().name : QString(); }
    QString RedoName() const { return CanRedo() ? m_redo.back().name : QString(); }

    // Swaps `list` with the list before the newest operation; `page` likewise. Returns
    // the operation's name, or an empty text when there is nothing to take back.
    QString Undo(NumberList &list, qint64 &page);
    // Puts the operation taken back last in place again.
    QString Redo(NumberList &list, qint64 &page);

    void Clear();
    int UndoSteps() const { return static_cast<int>(m_undo.size()); }
    // Bytes held by the steps.
    qint64 Footprint() const { return m_footprint; }

private:
    struct Step {
        QString name;
        NumberList list;
        qint64 page = 0;
    };
    QString Move(std::deque<Step> &from, std::deque<Step> &to, NumberList &list, qint64 &page);
    void Trim(int *dropped, std::vector<NumberList> &discarded);

    qint64 m_budget;
    qint64 m_footprint = 0;
    std::deque<Step> m_undo; // oldest first
    std::deque<Step> m_redo; // the step taken back last at the back
    BackgroundRelease m_release;
};
