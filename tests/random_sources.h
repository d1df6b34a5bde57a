#pragma once

// Seeded random sources for the property tests, built from the lines that
// trip script writers up.

#include <cstdlib>
#include <random>
#include <span>
#include <string>
#include <string_view>

// The seed of a property test: BLOCKCFG_SEED where it is set, so that a
// failure can be run again, else the test's own.
inline unsigned test_seed(unsigned otherwise) {
    const char* given = std::getenv("BLOCKCFG_SEED");
    return given ? static_cast<unsigned>(std::stoul(given)) : otherwise;
}

// Lines as written, near misses among them.
inline constexpr std::string_view tricky_lines[] = {
    "{",
    "}",
    "} ",
    "\t}",
    "} else {",
    "else",
    "else {",
    "elsewhere",
    "  else",
    "",
    "// note",
    "sp_sc_flow_if a",
    "sp_sc_flow_if",
    "sp_sc_flow_if\tb",
    "sp_sc_flow_while w",
    "sp_sc_flow_while",
    "function f",
    "function g(x)",
    "function ",
    "function a/b",
    "\tfunction h",
    "say \"hi\" $x 100%",
    "function a$b%",
    "function \"q\"/$x",
    "sp_sc_flow_if \"$a\" == 1",
    "say",
    "  {",
    "{ ",
    "x\r",
    "\xEF\xBB\xBF"
    "function bom",
    std::string_view("a\0b", 3),
    "Else",
    "Function f",
    "SP_SC_FLOW_IF a",
    "sp_sc_flow_if a // why",
    "sp_sc_flow_while \"x//y\" // z",
    "\xC2\xA0{",
    "\xE2\x80\x8Bsp_sc_flow_if a",
    "sp_sc_flow_if\xC2\xA0"
    "a",
    "f",
    "g",
    "function F",
};

namespace random_detail {

// Statements that translate as statements whatever stands around them.
inline constexpr std::string_view statement_lines[] = {
    "say hi",        "say \"hi\" $x 100%", "} ", "\t}",  "} else {",       "\tsp_sc_flow_if x",
    "sp_sc_flow_if", "// a comment",       "",   "    ", "say trailing  ", "\tsay tab",
    "{ x",           "function inside",
};

template <class Random>
int below(Random& random, int n) {
    return std::uniform_int_distribution<int>(0, n - 1)(random);
}

template <class Random>
void line(std::string& out, Random& random, std::string_view text, const char* end) {
    out.append(static_cast<std::size_t>(below(random, 7)), ' ');
    out += text;
    out += end;
}

// The lines a generator builds blocks of: its statements, conditional
// lines, else lines and loop line.
struct line_set {
    std::span<const std::string_view> statements, conditions, elses;
    std::string_view loop;
};

// One of `lines`; a set of one line takes no draw, so that a generator's
// sources stay what they were when it had no choice there.
template <class Random>
std::string_view one_of(Random& random, std::span<const std::string_view> lines) {
    return lines.size() == 1 ? lines[0]
                             : lines[static_cast<std::size_t>(below(random, static_cast<int>(lines.size())))];
}

template <class Random>
void block(std::string& out, Random& random, int depth, const char* end, const line_set& lines) {
    line(out, random, "{", end);
    int items = below(random, 6);
    for (int i = 0; i < items; ++i) {
        int kind = depth < 4 ? below(random, 5) : 0;
        if (kind == 1) {
            line(out, random, one_of(random, lines.conditions), end);
            block(out, random, depth + 1, end, lines);
            if (below(random, 2)) {
                line(out, random, one_of(random, lines.elses), end);
                block(out, random, depth + 1, end, lines);
            }
        } else if (kind == 2) {
            line(out, random, lines.loop, end);
            block(out, random, depth + 1, end, lines);
        } else {
            line(out, random, one_of(random, lines.statements), end);
        }
    }
    line(out, random, "}", end);
}

// One to three functions of such blocks, at random indentation, LF or CR LF.
template <class Random>
std::string functions_of(Random& random, const line_set& lines) {
    std::string source;
    const char* end = below(random, 4) ? "\n" : "\r\n";
    int functions = 1 + below(random, 3);
    for (int f = 0; f < functions; ++f) {
        if (below(random, 2)) line(source, random, "// function " + std::to_string(f), end);
        line(source, random, "function f" + std::to_string(f) + "(x)", end);
        block(source, random, 0, end, lines);
        if (below(random, 2)) source += end;
    }
    return source;
}

inline constexpr std::string_view near_miss_conditions[] = {"sp_sc_flow_if c"};
// "elsewhere" once in four, as "else" only in its first four characters.
inline constexpr std::string_view near_miss_elses[] = {"elsewhere", "else", "else", "else"};

inline const line_set near_miss_lines{statement_lines, near_miss_conditions, near_miss_elses, "sp_sc_flow_while w"};

}  // namespace random_detail

// With `structured`, functions of nested blocks at random indentation, with
// statements that are near misses but translate; otherwise any mix of the
// tricky lines, most of which fail somewhere.
template <class Random>
std::string random_source(Random& random, bool structured = false) {
    using namespace random_detail;
    std::string source;
    if (structured) {
        source = functions_of(random, near_miss_lines);
        if (below(random, 4) == 0 && !source.empty()) source.pop_back();  // no line end at the end
        if (below(random, 8) == 0) source += "\x1A  after the end\n";
        return source;
    }
    std::uniform_int_distribution<int> pick(0, static_cast<int>(std::size(tricky_lines)) - 1);
    int lines = 1 + below(random, 40);
    for (int i = 0; i < lines; ++i) {
        switch (below(random, 4)) {
        case 0: source += "function f" + std::to_string(i) + "\n{\n  x\n"; break;
        case 1: source += "  sp_sc_flow_if c\n  {\n  }\n"; break;
        default: source += tricky_lines[pick(random)]; source += '\n';
        }
    }
    if (below(random, 4) == 0) source.pop_back();  // no line feed at the end
    if (below(random, 4) == 0) source += "}\n";
    return source;
}

namespace random_detail {

// Lines that read as meant wherever they stand in a block, the ones that
// look like near misses among them.
inline constexpr std::string_view correct_statements[] = {
    "say hi",
    "say \"hi\" $x 100%",
    "// a comment",
    "",
    "echo done  ",
    "\tsay aligned\twith tabs",
    "\tsp_sc_flow_while_max 3",
    "\tfunction_keys 1",
    "say # not a comment",
    "sp_sc_exec_cvar menu_state",  // f0 would be f0 calling itself without end
    "bind F1 \"sp_sc_exec_cvar f0\"",
    "echo \"Gr\xC3\xBC\xC3\x9F"
    "e, \xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\"",
    "wait 10",
};

inline constexpr std::string_view correct_conditions[] = {
    "sp_sc_flow_if c",
    "sp_sc_flow_if \"$k\" == \"1\"",
    "sp_sc_flow_if $u == //cdn.example.com/x",
    "sp_sc_flow_if '$m' == 'a // b'",
};

inline constexpr std::string_view correct_elses[] = {"else", "else ", "else // otherwise"};

inline const line_set correct_lines{correct_statements, correct_conditions, correct_elses,
                                    "sp_sc_flow_while \"$busy\" == \"1\""};

}  // namespace random_detail

// A script as a careful writer writes it: functions of nested blocks at
// random indentation, LF or CR LF, with lines that only look like near
// misses. It translates, and the checker has nothing to say of it.
template <class Random>
std::string random_correct_source(Random& random) {
    return random_detail::functions_of(random, random_detail::correct_lines);
}
