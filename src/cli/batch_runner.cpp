/*
 * Runs one parsed batch command against a single in-memory number list: it picks the carrier
 * table, reads every input into the list, applies the steps in the order given and writes the list
 * out. A lone sort or de-duplication with an output takes a separate path that reads plain-text
 * inputs in pieces bounded by a memory budget and merges sorted temporary runs when they do not
 * fit. When a step needs the location database, it is opened on another thread while the inputs
 * are read and collected by the first step that uses it. Each failure is printed through fail(),
 * which returns false, so the first failing input, step or write ends the run with BatchFailed.
 */
#include "cli/batch_runner.h"

#include "common/gbk.h"
#include "storage/ini_file.h"
#include "storage/location_db.h"
#include "storage/program_folder.h"
#include "storage/settings.h"
#include "workspace/affix.h"
#include "workspace/carrier.h"
#include "workspace/external_sort.h"
#include "workspace/generate.h"
#include "workspace/group_files.h"
#include "workspace/group_table.h"
#include "workspace/list_ops.h"
#include "workspace/location_analysis.h"
#include "workspace/location_detail.h"
#include "workspace/location_lookup.h"
#include "workspace/normalize.h"
#include "workspace/number_list.h"
#include "workspace/number_remain.h"
#include "workspace/number_source.h"
#include "workspace/sheet_writer.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryFile>

#include <unistd.h>

#include <algorithm>
#include <functional>
#include <future>
#include <memory>

namespace {

using Kind = BatchStep::Kind;

// Holds the working list that every input and step shares, together with the chosen carrier table
// and the database being opened.
class Runner {
public:
    // The command and both streams are held by reference, so they must outlive the runner;
    // RunBatch keeps it for a single run() call.
    Runner(const BatchCommand &command, QTextStream &messages, QTextStream &errors)
        : m_command(command), m_messages(messages), m_errors(errors) {}

    int run() {
        // A table given on the command line takes precedence over config.ini.
        if (m_command.plan) {
            m_plan = *m_command.plan;
        } else {
            // The settings the window uses: an installed copy's user has a config.ini of
            // their own, where the window's 号段表 box writes.
            const IniFile settings(ExistingProgramFile(QStringLiteral("config.ini")));
            // A config.ini that selects the current table gives NumberingPlan::Current; in every
            // other case the classic table is used.
            m_plan = ReadUseCurrentPlan(settings) ? NumberingPlan::Current : NumberingPlan::Classic;
        }
        // Checked before the database is started, because neither sort nor de-duplication looks up
        // locations and the lone path reads its inputs differently.
        if (sortsAlone()) {
            return sortAlone() ? BatchOk : BatchFailed;
        }
        // Started before the inputs are read so that opening the database overlaps with reading.
        startOpeningDatabase();
        // All inputs go into the same list in the order given; an unreadable input stops the run
        // before any step runs.
        for (const QString &input : m_command.inputs) {
            if (!readInput(input)) {
                return BatchFailed;
            }
        }
        // A failing step stops the run, so later steps do not run and no output is written.
        for (const BatchStep &step : m_command.steps) {
            if (!runStep(step)) {
                return BatchFailed;
            }
        }
        // Without --output the list is only seen through steps that write their own files, such as
        // Carriers, Locations, Annotate, Segments and Export.
        if (m_command.output && !writeOutput(*m_command.output)) {
            return BatchFailed;
        }
        return BatchOk;
    }

private:
    // Always returns false so that callers can write `return fail(...)` or `write(...) ||
    // fail(error)`.
    bool fail(const QString &why) {
        m_errors << "numberdesk-batch: " << why << Qt::endl;
        return false;
    }
    // --quiet silences only progress messages; errors still go to the error stream through fail().
    void say(const QString &text) {
        if (!m_command.quiet) {
            m_messages << text << Qt::endl;
        }
    }

    // Maps "-" to a path so that readers which take a file name can read standard input.
    static QString InputName(const QString &input) {
        return input == QLatin1String("-") ? QStringLiteral("/dev/stdin") : input;
    }
    // listSize is whatever the caller passes; both callers pass the size of the whole list so far,
    // not just this input's share.
    void sayRead(const QString &input, qint64 listSize) {
        say(QStringLiteral("打开文件完成! %1 (%2 个号码 numbers in list)")
                .arg(input == QLatin1String("-") ? QStringLiteral("<stdin>") : input)
                .arg(listSize));
    }

    bool readInput(const QString &input) {
        QString error;
        SourceReport report;
        // The report is filled by the reader, and its summary is printed only when report.any() is
        // true.
        if (!ReadNumberSource(InputName(input), m_list, &report, &error)) {
            return fail(error);
        }
        sayRead(input, m_list.size());
        if (report.any()) {
            say(report.summary());
        }
        return true;
    }

    // A lone sort or de-duplication whose list is written out: the one case where the
    // list need not fit in memory, since sorted pieces can be merged from disk.
    bool sortsAlone() const {
        // For example, "--sort -o out.txt" qualifies, while "--sort --shuffle -o out.txt" or a
        // lone --sort without an output is run through runStep.
        return m_command.output && m_command.steps.size() == 1 &&
               (m_command.steps.front().kind == Kind::Sort || m_command.steps.front().kind == Kind::Dedupe);
    }

    static qint64 DefaultMemory() {
        // sysconf returns -1 on failure, so the fallback is 4 << 30 = 4294967296 bytes; on a
        // machine with 16 GiB the budget is about 5.33 GiB.
        const long pages = sysconf(_SC_PHYS_PAGES);
        const long pageSize = sysconf(_SC_PAGE_SIZE);
        return pages > 0 && pageSize > 0 ? static_cast<qint64>(pages) * pageSize / 3 : qint64(4) << 30;
    }

    // Reads the inputs up to the memory budget at a time. When they all fit, the step
    // runs on the list as any other; otherwise every full piece is sorted into a
    // temporary run and the runs are merged into the output.
    bool sortAlone() {
        const BatchStep &step = m_command.steps.front();
        // Any --memory of zero or less falls back to the machine-based default.
        const qint64 budget = m_command.memory > 0 ? m_command.memory : DefaultMemory();
        // Sorting a piece holds its keys, the sorted array of the same size and a scratch
        // array of its largest bucket (a tenth or more of the keys when the numbers crowd
        // into a few prefixes, once per thread), so a piece is read up to two fifths of
        // the budget.
        const qint64 pieceLimit = budget / 5 * 2;
        // Created only when a piece fills up before its input ends; if that never happens,
        // everything is sorted in memory.
        std::unique_ptr<ExternalSort> runs;
        qint64 inRuns = 0; // entries already sorted into runs
        QString error;
        for (const QString &input : m_command.inputs) {
            // Non-text sources skip the budget entirely, so a large spreadsheet can push the piece
            // beyond pieceLimit.
            if (NumberSourceKind(InputName(input)) != SourceKind::Text) {
                // A spreadsheet or phone book is read whole; it joins the piece in memory.
                if (!readInput(input)) {
                    return false;
                }
                continue;
            }
            NumberFileReader reader;
            if (!reader.open(InputName(input), &error)) {
                return fail(error);
            }
            for (;;) {
                // A reserve is made only at the start of a piece; for a 130000000-byte file it is
                // min(10833333, pieceLimit / 8) + 1 entries.
                if (m_list.isEmpty()) {
                    // About 13 bytes per line for mobile numbers with CR LF, 8 bytes an entry
                    // in the list; a rough reserve is enough.
                    m_list.reserve(std::min(reader.fileSize() / 12, pieceLimit / 8) + 1);
                }
                if (!reader.read(m_list, pieceLimit, &error)) {
                    return fail(error);
                }
                // The last part of a file stays in m_list and is not made a run here, so it can
                // share a piece with the next input.
                if (reader.atEnd()) {
                    break;
                }
                if (!runs) {
                    // The runs live in the system temporary folder, and isValid reports a folder
                    // that cannot be used before anything is written.
                    runs = std::make_unique<ExternalSort>(QDir::tempPath());
                    if (!runs->isValid(&error)) {
                        return fail(error);
                    }
                }
                // The size is taken before addPiece, because the count reported below adds
                // m_list.size() as it stands after the pieces were handed over.
                inRuns += m_list.size();
                if (!runs->addPiece(m_list, &error)) {
                    return fail(error);
                }
            }
            // The reported count includes entries from earlier inputs, both those in runs and
            // those still in the list.
            sayRead(input, inRuns + m_list.size());
        }
        const bool dedupe = step.kind == Kind::Dedupe;
        // No runs means every input fit within the budget.
        if (!runs) {
            return sortInMemory(dedupe, step.removedFile);
        }
        // The tail still in memory becomes the final run; an empty tail adds no run.
        if (!m_list.isEmpty() && !runs->addPiece(m_list, &error)) {
            return fail(error);
        }
        say(QStringLiteral("列表超出内存限额, 分 %1 段经临时文件排序 (larger than --memory: sorted in %1 pieces "
                           "through temporary files)")
                .arg(runs->runCount()));
        ExternalSort::Result result;
        // The merge goes through deliver so that "-" works; result supplies the written and
        // removed counts for the message.
        const bool merged = deliver(*m_command.output, [&](const QString &path, QString *why) {
            return runs->merge(path, dedupe, step.removedFile, &result, why);
        });
        return merged && saySorted(dedupe, result.written, result.removed);
    }

    // The list sorted straight into the output, not rebuilt first. The removed copies
    // are written before the output is committed, so a failure leaves neither.
    bool sortInMemory(bool dedupe, const QString &removedPath) {
        // Taken before writing so that the count left is total minus copies; for example, 10
        // entries with 3 duplicates give 7 written and 3 removed.
        const qint64 total = m_list.size();
        NumberList copies; // ascending
        const bool sorted = deliver(*m_command.output, [&](const QString &path, QString *error) {
            NumberFileWriter out;
            if (!out.open(path, error)) {
                return false;
            }
            WriteSorted(m_list, dedupe, out, &copies);
            if (!removedPath.isEmpty()) {
                NumberFileWriter removed;
                if (!removed.open(removedPath, error)) {
                    return false;
                }
                // The copies are walked from the end, so the removed file lists them from the
                // highest down.
                for (qint64 i = copies.size() - 1; i >= 0; --i) {
                    removed.write(copies.at(i));
                }
                if (!removed.commit(error)) {
                    return false;
                }
            }
            return out.commit(error);
        });
        return sorted && saySorted(dedupe, total - copies.size(), copies.size());
    }

    // Always returns true so that it can end a `&&` chain; for a plain sort the removed count is
    // not shown.
    bool saySorted(bool dedupe, qint64 written, qint64 removed) {
        if (dedupe) {
            say(QStringLiteral("去重复号完成! 删除 %1 个号码 (removed), 余 %2 (left)").arg(removed).arg(written));
        } else {
            say(QStringLiteral("排序完成!"));
        }
        saySaved(*m_command.output, written);
        return true;
    }

    // count is the number of entries written, which after de-duplication is smaller than the list
    // that was read.
    void saySaved(const QString &output, qint64 count) {
        if (output != QLatin1String("-")) {
            say(QStringLiteral("保存完成! %1 (%2 个号码 numbers)").arg(output).arg(count));
        }
    }

    bool writeOutput(const QString &output) {
        const bool written = deliver(
            output, [this](const QString &path, QString *error) { return WriteNumberFile(path, m_list, error); });
        if (written) {
            saySaved(output, m_list.size());
        }
        return written;
    }

    // Has `write(path)` write the output file. Standard output cannot be replaced
    // atomically, so for it the file is written to a temporary file by the same writer
    // and then copied out.
    bool deliver(const QString &output, const std::function<bool(const QString &, QString *)> &write) {
        QString error;
        if (output != QLatin1String("-")) {
            // fail runs only when write returns false, and its false becomes the result.
            return write(output, &error) || fail(error);
        }
        // QTemporaryFile replaces the X characters to make a unique name and deletes the file when
        // `temp` goes out of scope at return.
        QTemporaryFile temp(QDir::tempPath() + QStringLiteral("/numberdesk-batch-XXXXXX"));
        if (!temp.open()) {
            return fail(QStringLiteral("无法创建临时文件：%1").arg(temp.errorString()));
        }
        // Closed so that the writer can open the file by name; the file stays on disk until `temp`
        // is destroyed.
        temp.close();
        if (!write(temp.fileName(), &error)) {
            return fail(error);
        }
        QFile in(temp.fileName());
        QFile out;
        if (!in.open(QIODevice::ReadOnly) || !out.open(stdout, QIODevice::WriteOnly)) {
            return fail(QStringLiteral("无法写入标准输出 (cannot write standard output)"));
        }
        while (!in.atEnd()) {
            // Copied in 1 MiB chunks, and any short write to standard output counts as a failure.
            const QByteArray chunk = in.read(1 << 20);
            if (out.write(chunk) != chunk.size()) {
                return fail(QStringLiteral("无法写入标准输出 (cannot write standard output)"));
            }
        }
        out.flush();
        return true;
    }

    // An empty removedFile means the removed entries are discarded and the step still succeeds.
    bool saveRemoved(const BatchStep &step, const NumberList &removed) {
        if (step.removedFile.isEmpty()) {
            return true;
        }
        QString error;
        if (!WriteNumberFile(step.removedFile, removed, &error)) {
            return fail(error);
        }
        return true;
    }

    // Writes every group of `table` as the result dialogs' save-all does, with
    // `folder` in place of the desktop.
    bool saveGroups(const GroupTable &table, GroupFileKind kind, const QString &folder) {
        QString error;
        if (!SaveAllGroups(table, kind, folder, {}, &error)) {
            return fail(error);
        }
        return true;
    }

    // Opening the location database takes a quarter of a second (reading and indexing
    // its segments): a command that needs it has it opened on a thread of its own while
    // the inputs are read.
    struct OpenedDatabase {
        QString path;
        std::unique_ptr<LocationDatabase> database;
        QString error;
    };
    // Static and self-contained so that it can run on the async thread without touching the
    // runner; the path travels back for the error message.
    static OpenedDatabase OpenDatabase(const QString &path) {
        OpenedDatabase opened{path, nullptr, QString()};
        opened.database = LocationDatabase::Open(path, &opened.error);
        return opened;
    }
    void startOpeningDatabase() {
        // Only Locations and Annotate look up the database; for any other command nothing is
        // opened.
        const bool needed = std::any_of(m_command.steps.begin(), m_command.steps.end(), [](const BatchStep &step) {
            return step.kind == Kind::Locations || step.kind == Kind::Annotate;
        });
        if (needed) {
            // An empty --database means param.dat beside the program.
            const QString path =
                m_command.database.isEmpty() ? ExistingProgramFile(QStringLiteral("param.dat")) : m_command.database;
            // std::launch::async forces a separate thread instead of deferring the work until
            // get().
            m_opening = std::async(std::launch::async, OpenDatabase, path);
        }
    }
    // get() can be called only once: after a failed open the future is no longer valid, so later
    // calls return null without printing again. The first failing step stops the run in any case.
    const LocationDatabase *database() {
        if (!m_database && m_opening.valid()) {
            OpenedDatabase opened = m_opening.get();
            m_database = std::move(opened.database);
            if (!m_database) {
                fail(QStringLiteral("无法打开归属地数据库 %1：%2").arg(opened.path, opened.error));
            }
        }
        return m_database.get();
    }

    bool generate(const BatchStep &step, const QStringList &lines) {
        GenerateOptions options;
        options.quantity = step.quantity;
        options.random = step.random;
        options.filterTrailing = step.trailing.has_value();
        if (step.trailing) {
            // filterTrailing depends on whether the option was given, not on whether its text is
            // empty.
            options.trailing = DigitPieces(*step.trailing);
        }
        // With no fixed start, the clock in milliseconds seeds generation, so repeated runs
        // differ.
        options.start = step.start ? *step.start : static_cast<quint64>(QDateTime::currentMSecsSinceEpoch());
        GenerateNumbers(lines, options, m_list);
        // The count is the size of the whole list after generation, including entries read
        // earlier.
        say(QStringLiteral("生成号码完成! (%1 个号码 numbers)").arg(m_list.size()));
        return true;
    }

    bool runStep(const BatchStep &step) {
        switch (step.kind) {
        case Kind::Sort:
            SortText(m_list);
            say(QStringLiteral("排序完成!"));
            return true;
        case Kind::Shuffle: {
            // A fixed --start value makes the shuffle repeatable; without one, the clock supplies
            // the state.
            ShuffleRandom random(step.start ? *step.start : ShuffleRandom::ClockState());
            ShuffleList(m_list, random);
            say(QStringLiteral("打乱顺序完成!"));
            return true;
        }
        case Kind::Dedupe: {
            NumberList removed;
            RemoveDuplicates(m_list, removed);
            say(QStringLiteral("去重复号完成! 删除 %1 个号码 (removed), 余 %2 (left)")
                    .arg(removed.size())
                    .arg(m_list.size()));
            return saveRemoved(step, removed);
        }
        case Kind::PhoneBook: {
            NumberList book;
            QString error;
            // A phone book is read without a report, so notes about its source are not printed.
            if (!ReadNumberSource(step.value, book, nullptr, &error)) {
                return fail(error);
            }
            NumberList removed;
            FilterByPhoneBook(m_list, book, removed);
            say(QStringLiteral("号码本过滤完成! 删除 %1 个号码 (removed), 余 %2 (left)")
                    .arg(removed.size())
                    .arg(m_list.size()));
            return saveRemoved(step, removed);
        }
        case Kind::RemoveNonMobile: {
            NumberList removed;
            RemoveNonMobile(m_list, removed, m_plan);
            say(QStringLiteral("去非手机号完成! 删除 %1 个号码 (removed), 余 %2 (left)")
                    .arg(removed.size())
                    .arg(m_list.size()));
            return saveRemoved(step, removed);
        }
        case Kind::Normalize: {
            const qint64 changed = NormalizeNumbers(m_list);
            say(QStringLiteral("规范号码完成! 改写 %1 个号码 (entries rewritten)").arg(changed));
            return true;
        }
        case Kind::Carriers: {
            GroupTable table;
            AnalyseCarriers(m_list, table, m_plan);
            say(QStringLiteral("运营商分析完成! %1 组 (groups)").arg(table.groupCount()));
            // For group steps, step.value names the folder that receives one file per group.
            return saveGroups(table, GroupFileKind::Carrier, step.value);
        }
        case Kind::Locations: {
            const LocationDatabase *db = database();
            if (!db) {
                return false;
            }
            GroupTable table;
            // Numbers that the database cannot place are counted in stats.unknown and grouped
            // under 未知/未知.
            const LocationAnalysisStats stats = AnalyseLocations(m_list, LookupIn(*db), table);
            say(QStringLiteral("归属地分析完成! %1 组 (groups), 其中 %2 个号码无归属地, 归入 未知/未知 "
                               "(without known location, in 未知/未知)")
                    .arg(table.groupCount())
                    .arg(stats.unknown));
            return saveGroups(table, GroupFileKind::Location, step.value);
        }
        case Kind::Annotate: {
            const LocationDatabase *db = database();
            if (!db) {
                return false;
            }
            QString error;
            // The detail file is step.value; the carrier table decides each number's carrier
            // column.
            if (!WriteLocationDetail(step.value, m_list, DetailLookupIn(*db), m_plan, &error)) {
                return fail(error);
            }
            say(QStringLiteral("导出归属地明细完成! %1 (%2 行 lines)").arg(step.value).arg(m_list.size()));
            // The sheet note is printed only for xlsx names whose row count spills past one sheet.
            if (const int sheets = XlsxWriter::SheetsFor(m_list.size()); IsXlsxName(step.value) && sheets > 1) {
                say(QStringLiteral("一个工作表最多 %1 行, 分在 %2 个工作表中 (rows continue on %2 sheets)")
                        .arg(XlsxWriter::RowsPerSheet)
                        .arg(sheets));
            }
            return true;
        }
        case Kind::Segments: {
            GroupTable table;
            SplitBySegment(m_list, table);
            say(QStringLiteral("号码分割完成! %1 组 (groups)").arg(table.groupCount()));
            return saveGroups(table, GroupFileKind::Segment, step.value);
        }
        case Kind::KeepLeading:
        case Kind::KeepTrailing:
        case Kind::DropLeading:
        case Kind::DropTrailing: {
            // KeepLeading sets both flags, DropTrailing neither; KeepTrailing keeps on the
            // trailing side and DropLeading drops on the leading side.
            const bool keep = step.kind == Kind::KeepLeading || step.kind == Kind::KeepTrailing;
            const bool leading = step.kind == Kind::KeepLeading || step.kind == Kind::DropLeading;
            // FilterByMatch returns the number of entries it removed, which is the only count
            // reported here.
            const qint64 dropped = FilterByMatch(m_list, DigitPieces(step.value),
                                                 leading ? MatchSide::Leading : MatchSide::Trailing, keep);
            say(QStringLiteral("%1%2为%3完成! 删除 %4 个号码 (removed)")
                    .arg(keep ? QStringLiteral("保留") : QStringLiteral("滤除"),
                         leading ? QStringLiteral("首数") : QStringLiteral("末数"), step.value)
                    .arg(dropped));
            return true;
        }
        case Kind::AddPrefix:
        case Kind::AddSuffix: {
            const bool front = step.kind == Kind::AddPrefix;
            // The affix text is GBK-encoded before it is added, matching how the list's entries
            // are compared and stored.
            AddAffix(m_list, front ? AffixSide::Front : AffixSide::End, Gbk::encode(step.value));
            say(QStringLiteral("添加%1为%2完成!")
                    .arg(front ? QStringLiteral("前缀") : QStringLiteral("后缀"), step.value));
            return true;
        }
        case Kind::DeletePrefix:
        case Kind::DeleteSuffix: {
            const bool front = step.kind == Kind::DeletePrefix;
            DeleteAffix(m_list, front ? AffixSide::Front : AffixSide::End, Gbk::encode(step.value));
            say(QStringLiteral("删除%1为%2完成!")
                    .arg(front ? QStringLiteral("前缀") : QStringLiteral("后缀"), step.value));
            return true;
        }
        case Kind::KeepFirst:
            // step.count is the number of leading characters kept in each entry.
            KeepFirst(m_list, step.count);
            say(QStringLiteral("保留前%1位完成!").arg(step.count));
            return true;
        case Kind::Export: {
            qint64 written = 0;
            QString error;
            // written receives the number of files created, which is what the message reports.
            if (!ExportBatches(m_list, BatchFolder(step.value), step.baseName, step.perFile, step.fileLimit, &written,
                               &error)) {
                return fail(error);
            }
            say(QStringLiteral("数量分拣完成! %1 个文件 (files)").arg(written));
            return true;
        }
        case Kind::Generate:
            // Segments are separated by semicolons, so "138;139" gives two segment lines.
            return generate(step, step.value.split(QLatin1Char(';')));
        case Kind::GenerateFile: {
            NumberList segments;
            QString error;
            if (!ReadSegmentSource(step.value, segments, &error)) {
                return fail(error);
            }
            // Every entry of the segment file is passed, from index 0 to its size.
            return generate(step, segments.texts(0, segments.size()));
        }
        }
        // Reached only for a kind outside the enum's listed values, since every listed case
        // returns.
        return fail(QStringLiteral("unknown step"));
    }

    const BatchCommand &m_command;
    QTextStream &m_messages;
    QTextStream &m_errors;
    NumberList m_list;
    NumberingPlan m_plan = NumberingPlan::Classic;
    // Valid only while a database is being opened; database() empties it when it takes the result.
    std::future<OpenedDatabase> m_opening; // a database being opened, until database() takes it
    std::unique_ptr<LocationDatabase> m_database;
};

} // namespace

// The runner is a temporary that lives only for this call.
int RunBatch(const BatchCommand &command, QTextStream &messages, QTextStream &errors) {
    return Runner(command, messages, errors).run();
}
