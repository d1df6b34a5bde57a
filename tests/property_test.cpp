// Seeded random sources, translated and then executed in the console model,
// must do what their blocks say: the model's trace of a function's variable
// equals the trace of interpreting the source's blocks directly, under the
// same condition model. This checks numbering, the order of definitions,
// escaping and decoding together.
//
// BLOCKCFG_SEED and BLOCKCFG_CASES choose other sources than the default ones.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "commands/translate_command.h"
#include "tests/model/console_model.h"
#include "tests/escape_oracle.h"
#include "tests/test_files.h"

namespace fs = std::filesystem;

namespace {

struct node;
struct block {
    std::vector<node> items;
};
enum class node_kind { statement, conditional, loop };
struct node {
    node_kind kind;
    std::string text;              // a statement, or the condition of a conditional or loop
    block body;                    // the conditional's first block or the loop's body
    std::vector<block> otherwise;  // the "else" block, when there is one
};
struct function {
    std::string name;
    block body;
};

struct generator {
    std::mt19937_64 random;
    int conditions = 0;

    int below(int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); }
    bool chance(int percent) { return below(100) < percent; }

    // Pieces that stress escaping and the keyword tests without ever making a
    // line that the translator reads as structure.
    std::string noise(int pieces) {
        static const char* const palette[] = {
            " ",
            "\"",
            "$",
            "%",
            "%22",
            "%0A",
            "x",
            "hello",
            "//",
            "{",
            "}",
            "\t",
            "else",
            "sp_sc_flow_if",
            "sp_sc_flow_while x",
            "function ",
            "$a",
            "100%",
            "\r",
            "é",
        };
        std::string text;
        for (int i = 0; i < pieces; ++i) text += palette[below(std::size(palette))];
        return text;
    }

    // A CR just before the line feed would read as a CR LF line end.
    static std::string line_text(std::string text) {
        if (text.ends_with('\r')) text += '.';
        return text;
    }

    std::string statement() {
        static const char* const words[] = {"say", "echo", "set_text", "bind", "wait", "{"};
        return line_text(words[below(std::size(words))] + noise(below(6)));
    }

    // Every construct gets a condition of its own, so that each loop ends.
    std::string condition() { return line_text("c" + std::to_string(++conditions) + noise(below(5))); }

    block make_block(int depth) {
        block b;
        int count = below(6);
        for (int i = 0; i < count; ++i) {
            int roll = depth < 5 ? below(10) : 0;
            if (roll < 6) {
                b.items.push_back({node_kind::statement, statement(), {}, {}});
            } else if (roll < 8) {
                node n{node_kind::conditional, condition(), make_block(depth + 1), {}};
                if (chance(50)) n.otherwise.push_back(make_block(depth + 1));
                b.items.push_back(std::move(n));
            } else {
                b.items.push_back({node_kind::loop, condition(), make_block(depth + 1), {}});
            }
        }
        return b;
    }

    std::vector<function> make_source() {
        std::vector<function> functions;
        int count = 1 + below(3);
        for (int i = 0; i < count; ++i) {
            std::string name = (chance(20) ? "$f" : "f") + std::to_string(i) + (chance(20) ? "%x" : "");
            functions.push_back({name, make_block(0)});
        }
        return functions;
    }
};

// Writes the source as a script writer might: indented by spaces, with
// comments and empty lines wherever they change nothing.
struct renderer {
    generator& gen;
    std::string line_end;
    std::string out;

    void line(const std::string& text) { out += std::string(gen.below(5), ' ') + text + line_end; }
    void filler() {
        while (gen.chance(20)) line(gen.chance(50) ? "" : "//" + gen.noise(gen.below(4)));
    }
    void render(const block& b) {
        line("{");
        for (const node& n : b.items) {
            filler();
            if (n.kind == node_kind::statement) {
                line(n.text);
                continue;
            }
            line((n.kind == node_kind::loop ? "sp_sc_flow_while " : "sp_sc_flow_if ") + n.text);
            render(n.body);
            if (!n.otherwise.empty()) {
                line(gen.chance(30) ? "else" + gen.noise(gen.below(3)) : "else");
                render(n.otherwise[0]);
            }
        }
        filler();
        line("}");
    }
    void render(const std::vector<function>& functions) {
        for (const function& f : functions) {
            filler();
            line("function " + f.name + (gen.chance(50) ? "(a, b)" : ""));
            render(f.body);
        }
        filler();
    }
};

void interpret(const block& b, condition_model& conditions, std::vector<std::string>& trace) {
    for (const node& n : b.items) {
        if (n.kind == node_kind::statement) {
            trace.push_back(n.text);
        } else if (n.kind == node_kind::conditional) {
            bool holds = conditions.decide(n.text);
            trace.push_back("if " + n.text + (holds ? ": yes" : ": no"));
            if (holds)
                interpret(n.body, conditions, trace);
            else if (!n.otherwise.empty())
                interpret(n.otherwise[0], conditions, trace);
        } else {
            for (;;) {
                bool holds = conditions.decide(n.text);
                trace.push_back("while " + n.text + (holds ? ": yes" : ": no"));
                if (!holds) break;
                interpret(n.body, conditions, trace);
            }
        }
    }
}

// The progress lines: every block as it starts, nested blocks numbered per
// parent in source order.
void progress(const block& b, const std::string& name, std::string& out) {
    out += "Creating '" + name + "'\n";
    int number = 0;
    for (const node& n : b.items) {
        if (n.kind == node_kind::statement) continue;
        progress(n.body, name + "_" + std::to_string(++number), out);
        if (!n.otherwise.empty()) progress(n.otherwise[0], name + "_" + std::to_string(++number), out);
    }
}

unsigned long setting(const char* name, unsigned long fallback) {
    const char* value = std::getenv(name);
    return value ? std::stoul(value) : fallback;
}

TEST(property, translated_sources_run_as_their_blocks_say) {
    unsigned long first_seed = setting("BLOCKCFG_SEED", 20261222);
    unsigned long cases = setting("BLOCKCFG_CASES", 300);
    fs::path work = fs::temp_directory_path() / ("blockcfg-property-" + process_tag());

    for (unsigned long seed = first_seed; seed < first_seed + cases; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed) + " (rerun with BLOCKCFG_SEED=" + std::to_string(seed) +
                     " BLOCKCFG_CASES=1)");
        fs::remove_all(work);
        fs::create_directories(work);
        generator gen{std::mt19937_64(seed)};
        std::vector<function> functions = gen.make_source();
        renderer source{gen, gen.chance(30) ? "\r\n" : "\n", ""};
        source.render(functions);
        std::ofstream(work / "demo.src", std::ios::binary) << source.out;

        std::FILE* messages = scratch_file();
        int status = run_blockcfg({(work / "demo.src").string(), "", ""}, messages);
        std::string printed = read_written(messages);
        std::fclose(messages);
        std::string expected_progress;
        for (const function& f : functions) progress(f.body, escaped_by_bytes(f.name), expected_progress);
        ASSERT_EQ(status, 0) << printed << "\nsource:\n" << source.out;
        ASSERT_EQ(printed, expected_progress) << source.out;

        console_model console{work, {}, {}, {}, 0};
        execute_file(console, "demo.cfg");
        ASSERT_TRUE(console.trace.empty()) << "defining the variables ran a command";
        for (const function& f : functions) {
            console.conditions = {};
            console.trace.clear();
            execute_variable(console, escaped_by_bytes(f.name));
            condition_model conditions;
            std::vector<std::string> expected;
            interpret(f.body, conditions, expected);
            ASSERT_EQ(console.trace, expected) << "function " << f.name << "\nsource:\n" << source.out;
        }
    }
    if (!testing::Test::HasFailure()) fs::remove_all(work);
}

}  // namespace
