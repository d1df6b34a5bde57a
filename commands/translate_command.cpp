#include "commands/translate_command.h"

#include <new>
#include <string_view>

#include "syntax/failure.h"
#include "translate/output_file.h"
#include "translate/translate_source.h"

namespace {

// A wrong argument count ends the run with all bits set, before anything is
// printed or opened.
constexpr int wrong_argument_count_status = -1;

// The failure's own message comes first; then every file that the clean-up
// on the way out could not leave holding exactly what was written.
// Memory may have run out with the failure: its message is then the one
// that needs none.
void print_failure(const translation_failure& failure, std::FILE* messages) {
    try {
        std::string message = message_of(failure);
        std::fwrite(message.data(), 1, message.size(), messages);
    } catch (const std::bad_alloc&) {
        std::string_view text = kind_of(diag::out_of_memory).message;  // a template without arguments
        std::fwrite(text.data(), 1, text.size(), messages);
        std::fputc('\n', messages);
    }
    std::string cleanup = take_cleanup_failures();
    std::fwrite(cleanup.data(), 1, cleanup.size(), messages);
}

}  // namespace

int run_blockcfg(const std::vector<std::string>& argv, std::FILE* messages) {
    if (argv.size() != 3) return wrong_argument_count_status;
    try {
        translate_source({argv[0], argv[1], argv[2]}, messages);
        return 0;
    } catch (const translation_failure& failure) {
        print_failure(failure, messages);
        return failure_status;
    } catch (const std::bad_alloc&) {
        print_failure({diag::out_of_memory, translation_failure::nowhere, {}}, messages);
        return failure_status;
    }
}
