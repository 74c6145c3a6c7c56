/*
 * Keeps undo and redo stacks of whole lists, with m_footprint equal to the bytes their lists take.
 * Record pushes a step, clears redo and trims. Undo and Redo share Move, which swaps the caller's
 * list and page with the top step and shifts that step to the other stack. Lists leaving the
 * history are gathered and handed to the background release in one batch.
 */
#include "workspace/list_history.h"

#include <initializer_list>

int ListHistory::Record(const QString &name, NumberList &&before, qint64 page) {
    std::vector<NumberList> discarded;
    // A new operation makes the redo steps unreachable; their lists leave the footprint now and
    // are freed after trimming.
    for (Step &step : m_redo) {
        m_footprint -= step.list.footprint();
        discarded.push_back(std::move(step.list));
    }
    m_redo.clear();
    Step step{name, NumberList(), page};
    step.list.swap(before);
    m_footprint += step.list.footprint();
    m_undo.push_back(std::move(step));
    int dropped = 0;
    Trim(&dropped, discarded);
    if (!discarded.empty()) {
        m_release.release(std::move(discarded));
    }
    return dropped;
}

QString ListHistory::Move(std::deque<Step> &from, std::deque<Step> &to, NumberList &list, qint64 &page) {
    if (from.empty()) {
        return QString();
    }
    Step step = std::move(from.back());
    from.pop_back();
    // The step now holds the other list: the budget follows what is held.
    m_footprint -= step.list.footprint();
    step.list.swap(list);
    // The page swaps too, so undo shows the page of the time before and redo the one after.
    std::swap(step.page, page);
    m_footprint += step.list.footprint();
    const QString name = step.name;
    to.push_back(std::move(step));
    return name;
}

QString ListHistory::Undo(NumberList &list, qint64 &page) {
    return Move(m_undo, m_redo, list, page);
}

QString ListHistory::Redo(NumberList &list, qint64 &page) {
    return Move(m_redo, m_undo, list, page);
}

void ListHistory::Clear() {
    std::vector<NumberList> discarded;
    for (std::deque<Step> *steps : {&m_undo, &m_redo}) {
        for (Step &step : *steps) {
            discarded.push_back(std::move(step.list));
        }
        steps->clear();
    }
    m_footprint = 0;
    if (!discarded.empty()) {
        m_release.release(std::move(discarded));
    }
}

void ListHistory::Trim(int *dropped, std::vector<NumberList> &discarded) {
    // Beyond the deepest history the oldest step goes quietly; beyond the budget the
    // caller is told, so the user knows why an undo is no longer there.
    auto dropOldest = [&] {
        m_footprint -= m_undo.front().list.footprint();
        discarded.push_back(std::move(m_undo.front().list));
        m_undo.pop_front();
    };
    while (static_cast<int>(m_undo.size()) > MaxSteps) {
        dropOldest();
    }
    // Example: with a budget of 100 and steps of 60 and 50 bytes, the total of 110 drops the 60
    // and reports one.
    while (!m_undo.empty() && m_footprint > m_budget) {
        dropOldest();
        ++*dropped;
    }
}
