// Writes a realistic number list for the benchmarks: N eleven-digit numbers over real
// segments (read from a segment file, one 7-digit segment per line), about 5 % of them
// repeats of earlier numbers, a few junk lines (blank, padded, too short or long,
// landline, letters), every line ended by CR LF. A fixed generator start makes every
// run produce the same bytes. Optionally also writes a phone book: half of its lines
// taken from the list, half numbers that are not in it.
//
//   nd-bench-make-list SEGMENTS OUT [COUNT] [BOOK BOOK_COUNT]

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct SplitMix {
    uint64_t state;
    uint64_t next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    uint64_t below(uint64_t m) { return next() % m; }
};

std::vector<uint32_t> ReadSegments(const char *path) {
    std::vector<uint32_t> segments;
    FILE *f = std::fopen(path, "rb");
    if (!f) {
        std::perror(path);
        std::exit(1);
    }
    char line[64];
    while (std::fgets(line, sizeof line, f)) {
        char *end = nullptr;
        const unsigned long v = std::strtoul(line, &end, 10);
        if (end - line == 7) {
            segments.push_back(static_cast<uint32_t>(v));
        }
    }
    std::fclose(f);
    if (segments.empty()) {
        std::fprintf(stderr, "%s: no 7-digit segments\n", path);
        std::exit(1);
    }
    return segments;
}

class Writer {
public:
    explicit Writer(const char *path) : m_file(std::fopen(path, "wb")) {
        if (!m_file) {
            std::perror(path);
            std::exit(1);
        }
        m_buffer.reserve(1 << 20);
    }
    ~Writer() {
        flush();
        std::fclose(m_file);
    }
    void number(uint64_t n) {
        char text[24];
        const int len = std::snprintf(text, sizeof text, "%011llu", static_cast<unsigned long long>(n));
        line(std::string(text, static_cast<size_t>(len)));
    }
    void line(const std::string &text) {
        m_buffer += text;
        m_buffer += "\r\n";
        if (m_buffer.size() >= (1 << 20)) {
            flush();
        }
    }

private:
    void flush() {
        std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_file);
        m_buffer.clear();
    }
    FILE *m_file;
    std::string m_buffer;
};

std::string Junk(SplitMix &random, uint64_t number) {
    const std::string digits = std::to_string(number);
    switch (random.below(8)) {
    case 0:
        return "";
    case 1:
        return " " + digits + " ";
    case 2:
        return digits.substr(0, 10);
    case 3:
        return digits + std::to_string(random.below(10));
    case 4:
        return "0" + std::to_string(10 + random.below(900)) + "-" + std::to_string(20000000 + random.below(79999999));
    case 5:
        return "+86" + digits;
    case 6:
        return digits + "\t";
    default:
        return "tel:" + digits;
    }
}

} // namespace

int main(int argc, char *argv[]) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s SEGMENTS OUT [COUNT] [BOOK BOOK_COUNT]\n", argv[0]);
        return 2;
    }
    const std::vector<uint32_t> segments = ReadSegments(argv[1]);
    const uint64_t count = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 10000000ull;
    SplitMix random{20261212ull};

    // Lists gathered by one business cluster in some regions: a fifth of the segments
    // supply four fifths of the numbers.
    const size_t hot = segments.size() / 5 + 1;
    auto fresh = [&]() {
        const bool inHot = random.below(5) != 0;
        const uint32_t segment = inHot ? segments[random.below(hot)] : segments[random.below(segments.size())];
        return static_cast<uint64_t>(segment) * 10000ull + random.below(10000);
    };

    std::vector<uint64_t> written;
    written.reserve(count);
    {
        Writer out(argv[2]);
        for (uint64_t i = 0; i < count; ++i) {
            const uint64_t roll = random.below(1000);
            if (roll < 3) {
                out.line(Junk(random, fresh()));
                continue;
            }
            uint64_t n = 0;
            if (roll < 53 && !written.empty()) {
                n = written[random.below(written.size())]; // a repeat of an earlier number
            } else {
                n = fresh();
            }
            written.push_back(n);
            out.number(n);
        }
    }
    if (argc > 5) {
        const uint64_t bookCount = std::strtoull(argv[5], nullptr, 10);
        Writer book(argv[4]);
        for (uint64_t i = 0; i < bookCount; ++i) {
            if (i % 2 == 0 && !written.empty()) {
                book.number(written[random.below(written.size())]);
            } else {
                // 12x is no mobile prefix: these never occur in the list.
                book.number(12000000000ull + random.below(1000000000ull));
            }
        }
    }
    return 0;
}
