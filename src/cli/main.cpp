/*
 * Parses the command line into a BatchCommand and hands it to RunBatch, whose code becomes the
 * exit status. Parse errors and a request with no inputs, no steps and no output end with
 * BatchBadArguments before anything is read.
 */
#include "cli/batch_command.h"
#include "cli/batch_runner.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

// numberdesk-batch: the workspace's list operations from a shell, headless.
int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);

    BatchCommand command;
    QString error;
    const QStringList arguments = app.arguments().mid(1);
    if (!ParseBatchArguments(arguments, &command, &error)) {
        err << "numberdesk-batch: " << error << Qt::endl;
        return BatchBadArguments;
    }
    if (command.help) {
        out << BatchUsage();
        return BatchOk;
    }
    if (command.inputs.isEmpty() && command.steps.empty() && !command.output) {
        err << "numberdesk-batch: 没有要处理的内容 (nothing to do); numberdesk-batch --help" << Qt::endl;
        return BatchBadArguments;
    }
    // RunBatch is given stderr for both its completion messages and its failure reasons.
    return RunBatch(command, err, err);
}
