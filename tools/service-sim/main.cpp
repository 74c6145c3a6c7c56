// numberdesk-service-sim: the local service host for the demo and the tests. It answers
// the client's commands on the command port, the balance poll on the balance port, and
// serves result files, history files and the service's pages over HTTP.
#include "sim_host.h"
#include "sim_numbers.h"
#include "sim_service.h"
#include "sim_store.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QSocketNotifier>

#include <cstdio>

namespace {

// Flushes after each line because stdout into a pipe is fully buffered, and the process that
// started the host reads these lines as they arrive.
void say(const QString &line) {
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("numberdesk-service-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local service host for NumberDesk."));
    parser.addHelpOption();
    // Every option except db, require-version and quiet has a default. A port of 0 lets Listen
    // pick a free port, which is printed after startup.
    const QCommandLineOption host(QStringLiteral("host"), "Address to listen on.", "address", "127.0.0.1");
    const QCommandLineOption port(QStringLiteral("port"), "Command port (0: any free port).", "port", "2009");
    const QCommandLineOption balancePort(QStringLiteral("balance-port"), "Balance port (0: any free port).", "port",
                                         "2010");
    const QCommandLineOption httpPort(QStringLiteral("http-port"), "HTTP port (0: any free port).", "port", "8080");
    const QCommandLineOption data(QStringLiteral("data"), "Data folder: accounts.json, ftp/, results/.", "dir",
                                  "sim-data");
    const QCommandLineOption db(QStringLiteral("db"), "Location database (param.dat).", "file");
    const QCommandLineOption user(QStringLiteral("demo-user"), "Name of the demo account.", "name", "demo");
    const QCommandLineOption password(QStringLiteral("demo-password"), "Password of the demo account.", "password",
                                      "123456");
    const QCommandLineOption version(QStringLiteral("require-version"),
                                     "Clients of another protocol version must update.", "version");
    // With --fail-http 2, the first two result downloads get 503 and the third is served.
    const QCommandLineOption failHttp(QStringLiteral("fail-http"), "Answer the first N result downloads with 503.", "n",
                                      "0");
    const QCommandLineOption pace(QStringLiteral("pace"), "Pause after every reply, in milliseconds.", "ms", "30");
    const QCommandLineOption maxResult(QStringLiteral("max-result"), "Most numbers in one result.", "n", "200000");
    const QCommandLineOption quiet(QStringLiteral("quiet"), "Do not trace commands and replies.");
    parser.addOptions(
        {host, port, balancePort, httpPort, data, db, user, password, version, failHttp, pace, maxResult, quiet});
    parser.process(app);

    const QString dataDir = QDir(parser.value(data)).absolutePath();
    SimStore store;
    QString error;
    // The data folder is created if needed before accounts.json is loaded from it. A failure in
    // either step ends the program with code 1.
    if (!QDir().mkpath(dataDir) || !store.Load(dataDir + QStringLiteral("/accounts.json"), &error)) {
        say(QStringLiteral("cannot use data folder %1: %2").arg(dataDir, error));
        return 1;
    }
    NumberBank bank;
    // Without --db the path is empty and the bank uses its built-in table. The returned label is
    // printed below.
    const QString source = bank.Load(parser.value(db));
    SimService service(store, bank, dataDir);
    service.RequiredVersion = parser.value(version);
    service.MaxResult = parser.value(maxResult).toLongLong();
    // Lines the service logs are printed with a "[mail] " prefix through the same flushing say.
    service.Log = [](const QString &line) { say(QStringLiteral("[mail] ") + line); };
    if (!service.PrepareFolders(&error)) {
        say(error);
        return 1;
    }
    const QString demoUser = parser.value(user);
    // Demo history is added and the store saved only when CreateDemo returns true.
    if (store.CreateDemo(demoUser, parser.value(password))) {
        service.AddDemoHistory(demoUser);
        store.Save();
    }

    SimHost hostSide(service);
    // Option text that is not a number converts to 0 here.
    hostSide.PaceMs = parser.value(pace).toInt();
    hostSide.FailResultRequests = parser.value(failHttp).toInt();
    hostSide.Verbose = !parser.isSet(quiet);
    const QHostAddress address(parser.value(host));
    if (!hostSide.Listen(address, quint16(parser.value(port).toUInt()), quint16(parser.value(balancePort).toUInt()),
                         quint16(parser.value(httpPort).toUInt()), &error)) {
        say(QStringLiteral("cannot listen: ") + error);
        return 1;
    }
    // Built only after Listen, because with --http-port 0 the real HTTP port is known only then.
    service.UpdateUrl = QStringLiteral("http://%1:%2/Zunta/up").arg(address.toString()).arg(hostSide.HttpPort());

    // The demo account may be missing from the store; its password then prints as "?".
    const SimAccount *demo = store.Find(demoUser);
    say(QStringLiteral("location data: %1 (%2 segments)").arg(source).arg(bank.size()));
    say(QStringLiteral("data folder: %1 (FTP root %2)").arg(dataDir, service.FtpRoot()));
    say(QStringLiteral("demo account: %1 / %2").arg(demoUser, demo ? demo->password : QStringLiteral("?")));
    // Machine-readable lines last: whoever started the host waits for "ready".
    say(QStringLiteral("service-port=%1").arg(hostSide.ServicePort()));
    say(QStringLiteral("balance-port=%1").arg(hostSide.BalancePort()));
    say(QStringLiteral("http-port=%1").arg(hostSide.HttpPort()));
    say(QStringLiteral("ready"));

    // Commands typed on standard input: "close" asks every client to close; "disable NAME"
    // stops an account, whose next balance poll is answered "money;exit".
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char line[256];
        // Reads one line per notification, at most 255 bytes. At end of input the notifier is
        // disabled so it stops firing on the closed stream.
        if (!std::fgets(line, sizeof line, stdin)) {
            input.setEnabled(false);
            return;
        }
        const QByteArray command = QByteArray(line).trimmed();
        if (command == "close") {
            hostSide.CloseClients();
        } else if (command.startsWith("disable ")) {
            // mid(8) skips the 8 bytes of "disable ". An unknown name is ignored; a known one is
            // marked disabled and saved at once.
            if (SimAccount *account = store.Find(QString::fromUtf8(command.mid(8).trimmed()))) {
                account->disabled = true;
                store.Save();
                say(QStringLiteral("account disabled: ") + account->name);
            }
        }
    });
    return QCoreApplication::exec();
}
