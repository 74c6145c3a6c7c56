#pragma once

#include "cli/batch_command.h"

#include <QTextStream>

// Exit codes of the batch tool.
enum BatchExit { BatchOk = 0, BatchFailed = 1, BatchBadArguments = 2 };

// Reads the inputs, runs every step in order over one number list, writes the
// output. Completion texts go to `messages` (unless quiet), the reason of a failure
// to `errors`. Returns a BatchExit code.
int RunBatch(const BatchCommand &command, QTextStream &messages, QTextStream &errors);
