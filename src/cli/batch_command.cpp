/*
 * Turns the batch mode's argument list into a BatchCommand: input files, the global options (-o,
 * --plan, --memory, --db, -q, -h) and an ordered list of steps. Each operation option from
 * kOperations appends one BatchStep. Each modifier from Modifiers() then changes the step appended
 * just before it, and only if that step's kind is one the modifier lists, so the order of the
 * arguments matters. A value comes either after "=" or as the next argument. The first bad
 * argument stops parsing and sets the error text.
 */
#include "cli/batch_command.h"

#include "common/text_utils.h"

#include <algorithm>
#include <array>
#include <functional>
#include <limits>
#include <vector>

namespace {

using Kind = BatchStep::Kind;

// None is a plain flag; Text is any string, later checked by CheckOperationValue; Count must be a
// positive whole number and is parsed into step.count.
enum class Value { None, Text, Count };

struct OperationOption {
    const char *name;
    Kind kind;
    Value value;
};

// Every operation and the value it takes.
constexpr std::array kOperations = {
    OperationOption{"--sort", Kind::Sort, Value::None},
    OperationOption{"--shuffle", Kind::Shuffle, Value::None},
    OperationOption{"--dedupe", Kind::Dedupe, Value::None},
    OperationOption{"--filter", Kind::PhoneBook, Value::Text},
    OperationOption{"--remove-non-mobile", Kind::RemoveNonMobile, Value::None},
    OperationOption{"--normalize", Kind::Normalize, Value::None},
    OperationOption{"--carriers", Kind::Carriers, Value::Text},
    OperationOption{"--locations", Kind::Locations, Value::Text},
    OperationOption{"--annotate", Kind::Annotate, Value::Text},
    OperationOption{"--segments", Kind::Segments, Value::Text},
    OperationOption{"--keep-leading", Kind::KeepLeading, Value::Text},
    OperationOption{"--keep-trailing", Kind::KeepTrailing, Value::Text},
    OperationOption{"--drop-leading", Kind::DropLeading, Value::Text},
    OperationOption{"--drop-trailing", Kind::DropTrailing, Value::Text},
    OperationOption{"--add-prefix", Kind::AddPrefix, Value::Text},
    OperationOption{"--add-suffix", Kind::AddSuffix, Value::Text},
    OperationOption{"--delete-prefix", Kind::DeletePrefix, Value::Text},
    OperationOption{"--delete-suffix", Kind::DeleteSuffix, Value::Text},
    OperationOption{"--keep-first", Kind::KeepFirst, Value::Count},
    OperationOption{"--export", Kind::Export, Value::Text},
    OperationOption{"--generate", Kind::Generate, Value::Text},
    OperationOption{"--generate-file", Kind::GenerateFile, Value::Text},
};

// Options that refine the operation just before them.
struct Modifier {
    const char *name;
    bool takesValue;
    std::vector<Kind> applies;
    // Stores the value; returns false when it is not acceptable.
    std::function<bool(BatchStep &, const QString &)> apply;
};

// Accepts only what ParseStrictInt accepts, and only if it is at least `minimum`; on failure
// *value is left as it was.
bool ParseCount(const QString &text, qint64 minimum, qint64 *value) {
    qint64 v = 0;
    if (!ParseStrictInt(text, &v) || v < minimum) {
        return false;
    }
    *value = v;
    return true;
}

// "8G", "500M", "65536K" or plain bytes; binary units, at least 64 MB.
bool ParseMemorySize(const QString &text, qint64 *bytes) {
    // Trimming and uppercasing let " 8g " work like "8G". A two-letter unit such as "8GB" ends in
    // B, so no shift is chosen and the strict parse of "8GB" fails.
    QString digits = text.trimmed().toUpper();
    int shift = 0;
    if (digits.endsWith(QLatin1Char('K'))) {
        shift = 10;
    } else if (digits.endsWith(QLatin1Char('M'))) {
        shift = 20;
    } else if (digits.endsWith(QLatin1Char('G'))) {
        shift = 30;
    }
    if (shift > 0) {
        digits.chop(1);
    }
    qint64 n = 0;
    // The range check comes before the shift so the shift cannot overflow. For shift 30 the
    // largest n allowed is max >> 30, about 8.6e9.
    if (!ParseStrictInt(digits, &n) || n <= 0 || n > (std::numeric_limits<qint64>::max() >> shift)) {
        return false;
    }
    *bytes = n << shift;
    // Example: "500M" gives 500 << 20 = 524288000, which is at least 64 << 20 = 67108864. "63M" is
    // refused, although *bytes has already been written.
    return *bytes >= (qint64(64) << 20);
}

// Built once on the first call and then shared; each entry names the operation kinds it may
// follow.
const std::vector<Modifier> &Modifiers() {
    static const std::vector<Modifier> modifiers = {
        {"--save-removed",
         true,
         {Kind::Dedupe, Kind::PhoneBook, Kind::RemoveNonMobile},
         [](BatchStep &s, const QString &v) {
             // The path is stored before the empty check; an empty value makes the parse fail
             // anyway.
             s.removedFile = v;
             return !v.isEmpty();
         }},
        {"--start",
         true,
         {Kind::Shuffle, Kind::Generate, Kind::GenerateFile},
         [](BatchStep &s, const QString &v) {
             qint64 n = 0;
             // Only 0 up to 4294967295 fits the quint32 start.
             if (!ParseCount(v, 0, &n) || n > std::numeric_limits<quint32>::max()) {
                 return false;
             }
             s.start = static_cast<quint32>(n);
             return true;
         }},
        {"--per-file",
         true,
         {Kind::Export},
         [](BatchStep &s, const QString &v) { return ParseCount(v, 1, &s.perFile); }},
        {"--files",
         true,
         {Kind::Export},
         [](BatchStep &s, const QString &v) {
             // As the window's 部分导出: any whole number, and 0 or less writes no file but
             // still makes the folder.
             qint64 n = 0;
             if (!ParseStrictInt(v, &n)) {
                 return false;
             }
             // A negative count is stored as 0, so "--files -5=…" style values act like "--files
             // 0".
             s.fileLimit = std::max<qint64>(0, n);
             return true;
         }},
        {"--name",
         true,
         {Kind::Export},
         [](BatchStep &s, const QString &v) {
             // Refused when it holds "/", so the name cannot point into another folder.
             s.baseName = v;
             return !v.contains(QLatin1Char('/'));
         }},
        {"--quantity",
         true,
         {Kind::Generate, Kind::GenerateFile},
         [](BatchStep &s, const QString &v) {
             // Zero or less is allowed: the list is emptied and nothing is generated.
             qint64 n = 0;
             if (!ParseStrictInt(v, &n)) {
                 return false;
             }
             s.quantity = n;
             return true;
         }},
        {"--random",
         false,
         {Kind::Generate, Kind::GenerateFile},
         [](BatchStep &s, const QString &) {
             // A flag: it takes no value, and noValue rejects "--random=x" before this runs.
             s.random = true;
             return true;
         }},
        {"--trailing",
         true,
         {Kind::Generate, Kind::GenerateFile},
         [](BatchStep &s, const QString &v) {
             // Any text is kept, including an empty one.
             s.trailing = v;
             return true;
         }},
    };
    return modifiers;
}

// Wraps a value in double quotes for error messages, so an empty or space-filled value stays
// visible.
QString Quote(const QString &text) {
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// Checks an operation's value as the window's dialog would before running.
bool CheckOperationValue(const BatchStep &step, QString *error) {
    // Kinds with no value, and KeepFirst, whose count ParseCount has already checked, reach the
    // default branch and pass.
    switch (step.kind) {
    case Kind::KeepLeading:
    case Kind::KeepTrailing:
    case Kind::DropLeading:
    case Kind::DropTrailing:
        if (step.value.isEmpty()) {
            *error = QStringLiteral("%1: 请输入要保留的字符! (the digit list is empty)").arg(step.option);
            return false;
        }
        return true;
    case Kind::AddPrefix:
    case Kind::AddSuffix:
        if (step.value.isEmpty()) {
            *error = QStringLiteral("%1: 请输入要添加的前/后缀! (the text is empty)").arg(step.option);
            return false;
        }
        return true;
    case Kind::DeletePrefix:
    case Kind::DeleteSuffix:
        if (step.value.isEmpty()) {
            *error = QStringLiteral("%1: 请输入要删除的前/后缀! (the text is empty)").arg(step.option);
            return false;
        }
        return true;
    case Kind::Generate:
        // Generate takes segments directly, so its message asks for a segment; GenerateFile,
        // further down, needs a file name instead.
        if (step.value.isEmpty()) {
            *error = QStringLiteral("%1: 请输入号段! (no segment given)").arg(step.option);
            return false;
        }
        return true;
    case Kind::PhoneBook:
    case Kind::Carriers:
    case Kind::Locations:
    case Kind::Annotate:
    case Kind::Segments:
    case Kind::Export:
    case Kind::GenerateFile:
        if (step.value.isEmpty()) {
            *error = QStringLiteral("%1: 缺少文件或文件夹名 (a file or folder name is needed)").arg(step.option);
            return false;
        }
        return true;
    default:
        return true;
    }
}

} // namespace

// Resetting first means nothing from an earlier parse survives into a partly filled result.
bool ParseBatchArguments(const QStringList &arguments, BatchCommand *command, QString *error) {
    *command = BatchCommand{};
    bool onlyFiles = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &arg = arguments[i];
        // A lone "-" (standard input) and any argument without a leading dash is an input; after
        // "--" every argument is an input, even "--sort".
        if (onlyFiles || arg == QLatin1String("-") || !arg.startsWith(QLatin1Char('-'))) {
            command->inputs.append(arg);
            continue;
        }
        if (arg == QLatin1String("--")) {
            onlyFiles = true;
            continue;
        }
        // "--name=value" and "--name value" are both accepted.
        QString name = arg;
        std::optional<QString> inlineValue;
        // Split only for long options, at the first "=": "--name=a=b" gives the value "a=b", while
        // "-o=x" stays one name and is then reported as an unknown option.
        if (const qsizetype eq = arg.indexOf(QLatin1Char('=')); eq > 0 && arg.startsWith(QLatin1String("--"))) {
            name = arg.left(eq);
            inlineValue = arg.mid(eq + 1);
        }
        // When the value is the next argument, i is advanced, so the outer loop skips it.
        auto takeValue = [&](QString *value) {
            if (inlineValue) {
                *value = *inlineValue;
                return true;
            }
            // A following option is never taken as the value: "--filter -o out.txt" lacks
            // its phone book. "-" alone is a value (standard input or output); other values
            // that begin with "-" are given as --name=value.
            if (i + 1 >= arguments.size() ||
                (arguments[i + 1].startsWith(QLatin1Char('-')) && arguments[i + 1] != QLatin1String("-"))) {
                *error = name.startsWith(QLatin1String("--"))
                             ? QStringLiteral("%1: 缺少参数值 (a value is needed; a value beginning with \"-\" is "
                                              "written %1=VALUE)")
                                   .arg(name)
                             : QStringLiteral("%1: 缺少参数值 (a value is needed)").arg(name);
                return false;
            }
            *value = arguments[++i];
            return true;
        };
        // Flags reject an inline value, for example "--quiet=1".
        auto noValue = [&]() {
            if (inlineValue) {
                *error = QStringLiteral("%1: 不接受参数值 (takes no value)").arg(name);
                return false;
            }
            return true;
        };

        if (name == QLatin1String("-h") || name == QLatin1String("--help")) {
            // Parsing goes on after help, so later bad arguments still return an error.
            command->help = true;
            continue;
        }
        if (name == QLatin1String("-q") || name == QLatin1String("--quiet")) {
            if (!noValue()) {
                return false;
            }
            command->quiet = true;
            continue;
        }
        if (name == QLatin1String("-o") || name == QLatin1String("--output")) {
            QString value;
            if (!takeValue(&value)) {
                return false;
            }
            if (value.isEmpty()) {
                *error = QStringLiteral("%1: 缺少文件名 (a file name is needed)").arg(name);
                return false;
            }
            command->output = value;
            continue;
        }
        if (name == QLatin1String("--plan")) {
            QString value;
            if (!takeValue(&value)) {
                return false;
            }
            if (value == QLatin1String("current")) {
                command->plan = NumberingPlan::Current;
            } else if (value == QLatin1String("classic")) {
                command->plan = NumberingPlan::Classic;
            } else {
                *error = QStringLiteral("%1: 无效的值 %2，应为 current 或 classic (invalid value; current or classic)")
                             .arg(name, Quote(value));
                return false;
            }
            continue;
        }
        if (name == QLatin1String("--memory")) {
            QString value;
            if (!takeValue(&value)) {
                return false;
            }
            if (!ParseMemorySize(value, &command->memory)) {
                *error = QStringLiteral("%1: 无效的大小 %2，如 8G、500M (invalid size, e.g. 8G or 500M; at least 64M)")
                             .arg(name, Quote(value));
                return false;
            }
            continue;
        }
        if (name == QLatin1String("--db")) {
            // Only the inline form "--db=" can give an empty path; the value is stored as given.
            if (!takeValue(&command->database)) {
                return false;
            }
            continue;
        }

        bool matched = false;
        // Operations are matched first; a name that is not an operation then falls through to the
        // modifiers.
        for (const OperationOption &op : kOperations) {
            if (name != QLatin1String(op.name)) {
                continue;
            }
            matched = true;
            BatchStep step;
            step.kind = op.kind;
            step.option = name;
            if (op.value == Value::None) {
                if (!noValue()) {
                    return false;
                }
            } else if (!takeValue(&step.value)) {
                return false;
            }
            // "--keep-first 0" and "--keep-first x" both fail here, before the value is checked.
            if (op.value == Value::Count && !ParseCount(step.value, 1, &step.count)) {
                *error = QStringLiteral("%1: %2 不是正整数 (not a positive integer)").arg(name, Quote(step.value));
                return false;
            }
            if (!CheckOperationValue(step, error)) {
                return false;
            }
            // Steps are kept in command-line order; the same operation may appear more than once.
            command->steps.push_back(step);
            break;
        }
        if (matched) {
            continue;
        }

        for (const Modifier &mod : Modifiers()) {
            if (name != QLatin1String(mod.name)) {
                continue;
            }
            matched = true;
            QString value;
            if (mod.takesValue ? !takeValue(&value) : !noValue()) {
                return false;
            }
            // Only the step just before counts: "--dedupe --sort --save-removed f" fails because
            // the last step is Sort.
            BatchStep *last = command->steps.empty() ? nullptr : &command->steps.back();
            bool fits = false;
            for (const Kind k : mod.applies) {
                fits = fits || (last && last->kind == k);
            }
            if (!fits) {
                *error = QStringLiteral("%1: 必须紧跟在它所修饰的操作之后 (must follow the operation it refines; "
                                        "see --help)")
                             .arg(name);
                return false;
            }
            // apply may already have written into the step, but a false result ends the whole
            // parse.
            if (!mod.apply(*last, value)) {
                *error = QStringLiteral("%1: 无效的值 %2 (invalid value)").arg(name, Quote(value));
                return false;
            }
            break;
        }
        if (!matched) {
            *error = QStringLiteral("%1: 未知选项 (unknown option; see --help)").arg(arg);
            return false;
        }
    }
    return true;
}
