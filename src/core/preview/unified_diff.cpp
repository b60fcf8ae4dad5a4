#include "preview/unified_diff.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

namespace tulvex {

namespace {

enum class OpKind : std::uint8_t { Equal, Delete, Insert };

// Compact, as a large member gives one per line.
struct Op {
    std::uint32_t a;  // index of the line in `before` (Equal, Delete)
    std::uint32_t b;  // index of the line in `after` (Equal, Insert)
    OpKind kind;
};

using Lines = std::vector<TextLine>;

// Gaps without a single common unique line get a minimal edit script up to
// this many edits; beyond it they are shown as replaced whole. Any edit
// script makes a correct diff, so this only bounds time and memory.
constexpr int kMaxEdits = 1000;

// After a difference, the texts are taken to be in step again where this
// many lines agree, found within this many lines skipped on both sides
// together.
constexpr std::size_t kSyncLines = 3;
constexpr std::size_t kMaxSkip = 256;

struct LineHash {
    std::size_t operator()(const TextLine& line) const {
        return std::hash<std::string_view>()(line.text) ^ (line.ended ? 0x9e3779b9u : 0u);
    }
};

class Differ {
public:
    Differ(const Lines& a, const Lines& b) : m_a(a), m_b(b) {}

    // The texts are walked in step. A converted file differs from its
    // original in single lines far apart, and a member may repeat the same
    // few lines all over, which leaves no unique line to anchor on; so each
    // difference is closed where the texts agree again for a few lines, and
    // only the small block in between goes to the general search.
    std::vector<Op> run() {
        std::size_t i = 0;
        std::size_t j = 0;
        const std::size_t n = m_a.size();
        const std::size_t m = m_b.size();
        while (i < n || j < m) {
            while (i < n && j < m && m_a[i] == m_b[j]) equal(i++, j++);
            if (i == n || j == m) {
                replaceWhole(i, n, j, m);
                break;
            }
            std::size_t di = 0;
            std::size_t dj = 0;
            if (!resync(i, j, di, dj)) {
                diff(i, n, j, m);
                break;
            }
            diff(i, i + di, j, j + dj);
            i += di;
            j += dj;
        }
        return std::move(m_ops);
    }

private:
    // The texts agree from (x, y) on for kSyncLines lines, or to both ends.
    bool inStep(std::size_t x, std::size_t y) const {
        for (std::size_t t = 0; t < kSyncLines; ++t) {
            if (x + t == m_a.size() && y + t == m_b.size()) return true;
            if (x + t >= m_a.size() || y + t >= m_b.size() || !(m_a[x + t] == m_b[y + t])) return false;
        }
        return true;
    }

    // The fewest lines (di + dj) to skip from (i, j) to be in step again,
    // as many on both sides as can be (a replaced block) first.
    bool resync(std::size_t i, std::size_t j, std::size_t& di, std::size_t& dj) const {
        for (std::size_t skip = 1; skip <= kMaxSkip; ++skip) {
            const std::size_t half = skip / 2;
            for (std::size_t k = 0; k <= skip; ++k) {
                // half, half + 1, half - 1, half + 2, ...
                const std::size_t step = (k + 1) / 2;
                if (k % 2 == 0 ? step > half : half + step > skip) continue;
                di = k % 2 == 0 ? half - step : half + step;
                dj = skip - di;
                if (inStep(i + di, j + dj)) return true;
            }
        }
        return false;
    }

    void add(OpKind kind, std::size_t a, std::size_t b) {
        m_ops.push_back({static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b), kind});
    }
    void equal(std::size_t a, std::size_t b) { add(OpKind::Equal, a, b); }
    void replaceWhole(std::size_t alo, std::size_t ahi, std::size_t blo, std::size_t bhi) {
        for (std::size_t i = alo; i < ahi; ++i) add(OpKind::Delete, i, blo);
        for (std::size_t j = blo; j < bhi; ++j) add(OpKind::Insert, ahi, j);
    }

    void diff(std::size_t alo, std::size_t ahi, std::size_t blo, std::size_t bhi) {
        while (alo < ahi && blo < bhi && m_a[alo] == m_b[blo]) equal(alo++, blo++);
        std::size_t suffix = 0;
        while (alo < ahi - suffix && blo < bhi - suffix && m_a[ahi - suffix - 1] == m_b[bhi - suffix - 1]) ++suffix;
        ahi -= suffix;
        bhi -= suffix;

        if (alo == ahi || blo == bhi) {
            replaceWhole(alo, ahi, blo, bhi);
        } else if (!anchored(alo, ahi, blo, bhi) && !myers(alo, ahi, blo, bhi)) {
            replaceWhole(alo, ahi, blo, bhi);
        }
        for (std::size_t i = 0; i < suffix; ++i) equal(ahi + i, bhi + i);
    }

    // Patience: lines that occur exactly once on each side, kept in an order
    // that both sides agree on (longest increasing run), split the ranges.
    bool anchored(std::size_t alo, std::size_t ahi, std::size_t blo, std::size_t bhi) {
        struct Count {
            int inA = 0;
            int inB = 0;
            std::size_t a = 0;
            std::size_t b = 0;
        };
        std::unordered_map<TextLine, Count, LineHash> counts;
        for (std::size_t i = alo; i < ahi; ++i) {
            Count& c = counts[m_a[i]];
            ++c.inA;
            c.a = i;
        }
        for (std::size_t j = blo; j < bhi; ++j) {
            auto it = counts.find(m_b[j]);
            if (it == counts.end()) continue;
            ++it->second.inB;
            it->second.b = j;
        }
        std::vector<std::pair<std::size_t, std::size_t>> pairs;  // (a, b) in a order
        for (std::size_t i = alo; i < ahi; ++i) {
            const Count& c = counts[m_a[i]];
            if (c.inA == 1 && c.inB == 1) pairs.emplace_back(c.a, c.b);
        }
        if (pairs.empty()) return false;

        // Longest increasing subsequence of the b indexes.
        std::vector<std::size_t> tails;  // indexes into pairs
        std::vector<std::size_t> previous(pairs.size(), SIZE_MAX);
        for (std::size_t p = 0; p < pairs.size(); ++p) {
            const auto pos = std::lower_bound(tails.begin(), tails.end(), pairs[p].second,
                                              [&](std::size_t t, std::size_t b) { return pairs[t].second < b; });
            if (pos != tails.begin()) previous[p] = *(pos - 1);
            if (pos == tails.end())
                tails.push_back(p);
            else
                *pos = p;
        }
        std::vector<std::pair<std::size_t, std::size_t>> anchors;
        for (std::size_t p = tails.back(); p != SIZE_MAX; p = previous[p]) anchors.push_back(pairs[p]);
        std::reverse(anchors.begin(), anchors.end());

        std::size_t a = alo;
        std::size_t b = blo;
        for (const auto& [ai, bi] : anchors) {
            diff(a, ai, b, bi);
            equal(ai, bi);
            a = ai + 1;
            b = bi + 1;
        }
        diff(a, ahi, b, bhi);
        return true;
    }

    // Myers' greedy shortest edit script; false when it needs more than
    // kMaxEdits edits.
    bool myers(std::size_t alo, std::size_t ahi, std::size_t blo, std::size_t bhi) {
        const int n = static_cast<int>(ahi - alo);
        const int m = static_cast<int>(bhi - blo);
        const int max = std::min(n + m, kMaxEdits);
        // v[k] is stored at k + offset; trace[d] holds v before step d for
        // the diagonals -d-1 .. d+1 that the way back reads.
        const int offset = max + 1;
        std::vector<int> v(2 * static_cast<std::size_t>(max) + 3, 0);
        std::vector<std::vector<int>> trace;
        auto same = [&](int x, int y) {
            return m_a[alo + static_cast<std::size_t>(x)] == m_b[blo + static_cast<std::size_t>(y)];
        };

        int found = -1;
        for (int d = 0; d <= max && found < 0; ++d) {
            trace.emplace_back(v.begin() + (offset - d - 1), v.begin() + (offset + d + 2));
            for (int k = -d; k <= d; k += 2) {
                int x = (k == -d || (k != d && v[offset + k - 1] < v[offset + k + 1])) ? v[offset + k + 1]
                                                                                       : v[offset + k - 1] + 1;
                int y = x - k;
                while (x < n && y < m && same(x, y)) {
                    ++x;
                    ++y;
                }
                v[offset + k] = x;
                if (x >= n && y >= m) {
                    found = d;
                    break;
                }
            }
        }
        if (found < 0) return false;

        std::vector<Op> reversed;
        int x = n;
        int y = m;
        for (int d = found; d >= 0; --d) {
            const std::vector<int>& before = trace[static_cast<std::size_t>(d)];
            auto at = [&](int k) { return before[static_cast<std::size_t>(k + d + 1)]; };
            const int k = x - y;
            const int prevK = (k == -d || (k != d && at(k - 1) < at(k + 1))) ? k + 1 : k - 1;
            const int prevX = d == 0 ? 0 : at(prevK);
            const int prevY = d == 0 ? 0 : prevX - prevK;
            while (x > prevX && y > prevY) {
                --x;
                --y;
                reversed.push_back({static_cast<std::uint32_t>(alo + static_cast<std::size_t>(x)),
                                    static_cast<std::uint32_t>(blo + static_cast<std::size_t>(y)), OpKind::Equal});
            }
            if (d == 0) break;
            if (x == prevX)
                reversed.push_back({static_cast<std::uint32_t>(alo + static_cast<std::size_t>(x)),
                                    static_cast<std::uint32_t>(blo + static_cast<std::size_t>(prevY)), OpKind::Insert});
            else
                reversed.push_back({static_cast<std::uint32_t>(alo + static_cast<std::size_t>(prevX)),
                                    static_cast<std::uint32_t>(blo + static_cast<std::size_t>(y)), OpKind::Delete});
            x = prevX;
            y = prevY;
        }
        m_ops.insert(m_ops.end(), reversed.rbegin(), reversed.rend());
        return true;
    }

    const Lines& m_a;
    const Lines& m_b;
    std::vector<Op> m_ops;
};

std::string Range(std::size_t start, std::size_t count) {
    // An empty range names the line before it; a range of one line needs no count.
    if (count == 0) return std::to_string(start) + ",0";
    if (count == 1) return std::to_string(start + 1);
    return std::to_string(start + 1) + "," + std::to_string(count);
}

}  // namespace

std::vector<TextLine> SplitLines(std::string_view text) {
    std::vector<TextLine> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n') continue;
        lines.push_back({text.substr(start, i - start), true});
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.push_back({text.substr(start), false});
    return lines;
}

std::string LineEndStyle(std::string_view text) {
    bool crlf = false;
    bool lf = false;
    bool cr = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            crlf = true;
            ++i;
        } else if (text[i] == '\r') {
            cr = true;
        } else if (text[i] == '\n') {
            lf = true;
        }
    }
    const int kinds = int(crlf) + int(lf) + int(cr);
    if (kinds == 0) return "";
    if (kinds > 1) return "gemischt";
    return crlf ? "CR LF" : lf ? "LF" : "CR";
}

std::string UnifiedDiff(std::string_view before, std::string_view after, const std::string& fromLabel,
                        const std::string& toLabel, const std::function<std::string(std::string_view)>& decode,
                        int context) {
    const Lines a = SplitLines(before);
    const Lines b = SplitLines(after);
    const std::vector<Op> ops = Differ(a, b).run();
    const auto changed = [&](std::size_t i) { return ops[i].kind != OpKind::Equal; };
    const auto show = [&](char mark, const TextLine& line, std::string& out) {
        out += mark;
        if (decode)
            out += decode(line.text);
        else
            out += line.text;
        out += '\n';
        if (!line.ended) out += "\\ No newline at end of file\n";
    };

    std::string out;
    const std::size_t ctx = static_cast<std::size_t>(std::max(context, 0));
    std::size_t i = 0;
    std::size_t aPos = 0;  // lines of `before` passed by ops[0 .. i)
    std::size_t bPos = 0;
    while (i < ops.size()) {
        std::size_t first = i;
        while (first < ops.size() && !changed(first)) ++first;
        if (first == ops.size()) break;

        // The hunk: up to `ctx` equal lines before the first change, every
        // change whose gap to the previous one is at most 2 * ctx equal lines,
        // then up to `ctx` equal lines after the last change.
        const std::size_t start = first - std::min(ctx, first - i);
        std::size_t last = first;
        for (std::size_t j = first + 1; j < ops.size(); ++j) {
            if (!changed(j)) continue;
            if (j - last - 1 > 2 * ctx) break;
            last = j;
        }
        const std::size_t end = std::min(ops.size(), last + 1 + ctx);

        for (std::size_t j = i; j < start; ++j) {
            ++aPos;
            ++bPos;
        }
        std::size_t aCount = 0;
        std::size_t bCount = 0;
        for (std::size_t j = start; j < end; ++j) {
            if (ops[j].kind != OpKind::Insert) ++aCount;
            if (ops[j].kind != OpKind::Delete) ++bCount;
        }
        if (out.empty()) out = "--- " + fromLabel + "\n+++ " + toLabel + "\n";
        out += "@@ -" + Range(aPos, aCount) + " +" + Range(bPos, bCount) + " @@\n";
        for (std::size_t j = start; j < end; ++j) {
            switch (ops[j].kind) {
            case OpKind::Equal: show(' ', a[ops[j].a], out); break;
            case OpKind::Delete: show('-', a[ops[j].a], out); break;
            case OpKind::Insert: show('+', b[ops[j].b], out); break;
            }
        }
        aPos += aCount;
        bPos += bCount;
        i = end;
    }
    return out;
}

}  // namespace tulvex
