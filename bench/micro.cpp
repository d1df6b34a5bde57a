// The hot paths on their own: reading and escaping lines, and writing
// definition sequences.
#include <benchmark/benchmark.h>

#include <string>

#include "translate/block_translator.h"
#include "syntax/line_reader.h"
#include "translate/output_file.h"

namespace {

std::string lines(const std::string& line, int count) {
    std::string data;
    for (int i = 0; i < count; ++i) data += line;
    return data;
}

// Each pass reads and escapes all 10,000 copies of the line; the three captures below differ only
// in that line.
void read_lines(benchmark::State& state, const std::string& one_line) {
    source_stream source;
    source.data = lines(one_line, 10000);
    std::string_view line;
    std::string text;
    for (auto _ : state) {
        // Rewinds to the start, since the previous pass left the source exhausted and the inner
        // loop would otherwise have nothing to read.
        source.position = 0;
        while (read_source_line(source, true, line)) {
            // Clearing keeps the string's capacity, so later lines seldom pay for an allocation.
            text.clear();
            escape_text(line, text);
            benchmark::DoNotOptimize(text.data());
        }
    }
    // Counts input bytes, not escaped ones: "  s123\n" gives 7 * 10,000 = 70,000 a pass.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * source.data.size()));
}
BENCHMARK_CAPTURE(read_lines, short_plain, std::string("  s123\n"));
BENCHMARK_CAPTURE(read_lines, typical, std::string("    set_text arg1 arg22 arg333 \"quoted\"\n"));
BENCHMARK_CAPTURE(read_lines, dense_escapes, std::string("  say \"$v%\" \"$v%\" \"$v%\" \"$v%\"\n"));

void write_sequences(benchmark::State& state, const std::string& before, const std::string& after) {
    std::string source;
    for (int i = 0; i < 10000; ++i) source += before + std::to_string(i) + after + "\n";
    // The source must be complete by here, as growing it could move the buffer this pointer refers
    // to.
    statement_list statements{source.data()};
    // Every statement ends in a newline, so find always succeeds: "set_text arg0" ends at 13 and
    // the next starts at 14.
    for (std::size_t at = 0, end; at < source.size(); at = end + 1) {
        end = source.find('\n', at);
        append_statement(statements, std::string_view(source).substr(at, end - at));
    }
    // Writing to the null device keeps disk costs out of the timing.
    output_file file = create_output_file("/dev/null", {}, false);
    std::string line;
    for (auto _ : state) write_definition_sequence(file, "typical12_3_1", statements, line);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * 10000));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * source.size()));
}
BENCHMARK_CAPTURE(write_sequences, plain, std::string("set_text arg"), std::string());
// The lines of the bench's one huge block: a special byte every few bytes.
BENCHMARK_CAPTURE(write_sequences, dense, std::string("echo \"step "), std::string(" of the run\" $v3 $v2 $v1"));

}  // namespace
