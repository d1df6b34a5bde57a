// Writes a benchmark source of one shape, deterministically.
//   bench_generate SHAPE SCALE OUTPUT
// SHAPE: typical | million | dense | deep | many | denseline | huge | limit | numbered |
// misspelt | directives | other_directives; SCALE multiplies the size.
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace {

// Builds the whole source text in memory and writes it out in one go at the end. main picks one
// shape function, which appends lines to the writer's buffer; some shapes loop until that buffer
// reaches a size, others count functions or statements. Random choices come from one generator
// with a fixed seed, so the same arguments give the same bytes, and adding, dropping or reordering
// a draw changes what is generated after it.
struct writer {
    std::string out;
    std::mt19937 random{12345};

    // Both ends are included: between(0, 9) takes the remainder by 10. high must not be below low,
    // or the divisor could be zero.
    int between(int low, int high) { return low + static_cast<int>(random() % static_cast<unsigned>(high - low + 1)); }
    void line(int indent, const std::string& text) {
        out.append(static_cast<std::size_t>(indent) * 2, ' ');
        out += text;
        out += '\n';
    }
    std::string statement() {
        static const char* const words[] = {"set_text", "bind", "echo", "wait", "say", "alias"};
        std::string text = words[between(0, 5)];
        for (int i = between(1, 5); i > 0; --i) text += " arg" + std::to_string(between(0, 999));
        if (between(0, 9) == 0) text += " \"quoted $v 50%\"";
        return text;
    }
};

// Functions of 20 to 200 statements, with conditionals, else branches and
// loops nested up to five deep.
void typical_block(writer& w, int indent, int depth, int& budget) {
    w.line(indent, "{");
    while (budget > 0) {
        int roll = w.between(0, 9);
        // At depth 5 the rolls 0 and 1 fall through to plain statements, which bounds the nesting.
        if (depth < 5 && roll == 0) {
            w.line(indent + 1, "sp_sc_flow_if cond" + std::to_string(budget));
            int inner = w.between(1, budget);
            // The nested block's share leaves this budget first: of 50, an inner of 20 leaves 30
            // here. What a nested block leaves unspent when it breaks off early is dropped, not
            // handed back.
            budget -= inner;
            typical_block(w, indent + 1, depth + 1, inner);
            if (w.between(0, 1) == 0) {
                w.line(indent + 1, "else");
                // These statements come on top of the budget; 0 gives an empty pair of braces.
                int other = w.between(0, 5);
                typical_block(w, indent + 1, depth + 1, other);
            }
        } else if (depth < 5 && roll == 1) {
            w.line(indent + 1, "sp_sc_flow_while busy" + std::to_string(budget));
            int inner = w.between(1, budget);
            budget -= inner;
            typical_block(w, indent + 1, depth + 1, inner);
        } else if (roll == 2 && depth > 0) {
            // Only nested blocks end early; at depth 0 this roll writes a statement, so the
            // function's outer block uses up its budget.
            break;
        } else {
            w.line(indent + 1, roll == 3 ? "// " + w.statement() : w.statement());
            --budget;
        }
    }
    w.line(indent, "}");
}

void typical(writer& w, int scale) {
    // The size is tested between functions, so the last one is complete and the output runs
    // somewhat past 8 MiB per scale.
    for (int f = 0; w.out.size() < static_cast<std::size_t>(scale) * (8 << 20); ++f) {
        w.line(0, "function typical" + std::to_string(f) + "(a, b)");
        int budget = w.between(20, 200);
        typical_block(w, 0, 0, budget);
        w.line(0, "");
    }
}

void million(writer& w, int scale) {
    w.line(0, "function big");
    w.line(0, "{");
    for (int i = 0; i < scale * 1'000'000; ++i) w.line(1, "s" + std::to_string(i % 1000));
    w.line(0, "}");
}

void dense(writer& w, int scale) {
    for (int f = 0; w.out.size() < static_cast<std::size_t>(scale) * (8 << 20); ++f) {
        w.line(0, "function dense" + std::to_string(f));
        w.line(0, "{");
        for (int i = 0; i < 100; ++i) {
            std::string text = "say";
            for (int k = w.between(5, 30); k > 0; --k) text += " \"$v%\"";
            w.line(1, text);
        }
        w.line(0, "}");
    }
}

// One statement of 16 MB per scale, every byte of it escaped.
void denseline(writer& w, int scale) {
    w.line(0, "function denseline");
    w.line(0, "{");
    std::string text = "say ";
    // Cycles through quote, dollar and percent. The four bytes of "say " count towards the size.
    for (std::size_t i = 0; text.size() < static_cast<std::size_t>(scale) * (16 << 20); ++i) text += "\"$%"[i % 3];
    w.line(1, text);
    w.line(0, "}");
}

void deep(writer& w, int scale) {
    for (int f = 0; f < scale * 1000; ++f) {
        w.line(0, "function deep" + std::to_string(f));
        w.line(0, "{");
        for (int level = 1; level <= 50; ++level) {
            // Odd levels are loops and even ones conditionals, each opened inside the one before,
            // so 50 blocks are open before the first closes.
            w.line(level, level % 2 ? "sp_sc_flow_while w" : "sp_sc_flow_if c");
            w.line(level, "{");
            w.line(level + 1, "step " + std::to_string(level));
        }
        for (int level = 50; level >= 1; --level) w.line(level, "}");
        w.line(0, "}");
    }
}

// One function block of 25 MB per scale: statements of every length a
// generator writes, with the escapes of a real script.
void huge(writer& w, int scale) {
    w.line(0, "function huge");
    w.line(0, "{");
    for (std::size_t i = 0; w.out.size() < static_cast<std::size_t>(scale) * (25 << 20); ++i) {
        std::string text = "echo \"step " + std::to_string(i) + " of the run\"";
        for (int k = w.between(0, 8); k > 0; --k) text += " $v" + std::to_string(k);
        w.line(1, text);
    }
    w.line(0, "}");
}

// Functions nested to the translator's limit, written flush-left, as a
// generator writes them: 0.5 MB per scale, whose block names alone make
// 120 MB of output.
void limit(writer& w, int scale) {
    for (int f = 0; f < scale * 25; ++f) {
        w.line(0, "function limit" + std::to_string(f));
        w.line(0, "{");
        for (int level = 1; level < 1000; ++level) {
            w.line(0, level % 2 ? "sp_sc_flow_while w" : "sp_sc_flow_if c");
            w.line(0, "{");
        }
        w.line(0, "step");
        for (int level = 1; level < 1000; ++level) w.line(0, "}");
        w.line(0, "}");
    }
}

void many(writer& w, int scale) {
    for (int f = 0; f < scale * 20000; ++f) {
        w.line(0, "function small" + std::to_string(f));
        w.line(0, "{");
        for (int i = w.between(1, 5); i > 0; --i) w.line(1, w.statement());
        w.line(0, "}");
    }
}

// Numbered functions, each calling a variable set elsewhere whose name is
// its own and a suffix: three edits from every function's name, and
// sharing a long prefix with all of them.
void numbered(writer& w, int scale) {
    for (int f = 0; f < scale * 16000; ++f) {
        w.line(0, "function menu_item_" + std::to_string(f));
        w.line(0, "{");
        w.line(1, "sp_sc_exec_cvar menu_item_" + std::to_string(f) + "_state");
        w.line(0, "}");
    }
}

// The same functions, each calling the next one misspelt: a warning each.
void misspelt(writer& w, int scale) {
    int functions = scale * 16000;
    for (int f = 0; f < functions; ++f) {
        w.line(0, "function menu_item_" + std::to_string(f));
        w.line(0, "{");
        w.line(1, "sp_sc_exec_cvar menu_itme_" + std::to_string((f + 1) % functions));
        w.line(0, "}");
    }
}

// Numbered functions, each with a '#' line and right above it a directive
// disabling `name`: where that is the line's warning, the directive is
// looked up and silences it; otherwise every '#' line is a warning and
// every directive is looked up in vain.
void directives(writer& w, int scale, const std::string& name) {
    for (int f = 0; f < scale * 16000; ++f) {
        w.line(0, "function step_" + std::to_string(f));
        w.line(0, "{");
        w.line(1, "echo " + std::to_string(f));
        w.line(1, "// blockcfg-check: disable=" + name);
        w.line(1, "# note " + std::to_string(f));
        w.line(0, "}");
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs(
            "usage: bench_generate typical|million|dense|deep|many|denseline|huge|limit|numbered|misspelt|"
            "directives|other_directives SCALE OUTPUT\n",
            stderr);
        return 2;
    }
    std::string shape = argv[1];
    int scale = std::atoi(argv[2]);
    writer w;
    if (shape == "typical")
        typical(w, scale);
    else if (shape == "million")
        million(w, scale);
    else if (shape == "dense")
        dense(w, scale);
    else if (shape == "deep")
        deep(w, scale);
    else if (shape == "many")
        many(w, scale);
    else if (shape == "denseline")
        denseline(w, scale);
    else if (shape == "huge")
        huge(w, scale);
    else if (shape == "limit")
        limit(w, scale);
    else if (shape == "numbered")
        numbered(w, scale);
    else if (shape == "misspelt")
        misspelt(w, scale);
    else if (shape == "directives")
        directives(w, scale, "foreign-comment");
    else if (shape == "other_directives")
        directives(w, scale, "bare-call");
    else
        return 2;
    std::FILE* out = std::fopen(argv[3], "wb");
    if (!out || std::fwrite(w.out.data(), 1, w.out.size(), out) != w.out.size() || std::fclose(out)) return 1;
    return 0;
}
