// What WebAssembly lacks. Under node (the npm package, the editor's server
// where no native one fits) another program is started through node: a
// .js program beside this one by node itself, any other by its name. The
// playground's worker can start none, and says so.
#include "platform/platform.h"

#include <cstdlib>

#include <emscripten.h>

namespace {

// The JavaScript below is not C++, so the formatter leaves it alone.
// clang-format off

// This program's own .js file, where node runs it; 0 elsewhere.
EM_JS(char*, node_own_file, (), {
    if (typeof process !== 'object' || typeof __filename !== 'string') return 0;
    return allocateUTF8(__filename);
});

// Runs the program with `count` arguments, NUL-separated in `args`, and
// keeps for node_take_output what it printed, or why it did not start
// (`*started` says which); the size of that, or -1 where node is not there.
EM_JS(int, node_run, (const char* program, const char* args, int count, int* status, int* started), {
    if (typeof process !== 'object' || typeof require !== 'function') return -1;
    var file = UTF8ToString(program), list = [];
    for (var i = 0, at = args; i < count; ++i) {
        var arg = UTF8ToString(at);
        list.push(arg);
        at += lengthBytesUTF8(arg) + 1;
    }
    var command = file, words = list;
    if (file.slice(-3) === '.js') {
        command = process.execPath;
        words = [file].concat(list);
    }
    var run = require('child_process').spawnSync(command, words,
        {stdio: ['ignore', 'pipe', 'pipe'], maxBuffer: 1 << 30, windowsHide: true});
    if (run.error) {
        Module.nodeRunOutput = Buffer.from(String(run.error.message));
        return Module.nodeRunOutput.length;
    }
    HEAP32[started >> 2] = 1;
    var signals = require('os').constants.signals;
    HEAP32[status >> 2] = run.status !== null ? run.status : 128 + (signals[run.signal] || 0);
    Module.nodeRunOutput = Buffer.concat([run.stdout, run.stderr]);
    return Module.nodeRunOutput.length;
});

EM_JS(void, node_take_output, (char* into), {
    HEAPU8.set(Module.nodeRunOutput, into);
    Module.nodeRunOutput = null;
});

// clang-format on

}  // namespace

namespace platform {

std::string own_executable() {
    char* file = node_own_file();
    if (!file) return {};
    std::string path = file;
    std::free(file);
    return path;
}

std::string program_beside(const std::string& name) {
    std::string self = own_executable();
    std::size_t slash = self.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : self.substr(0, slash + 1) + name + ".js";
}

program_run run_program(const std::string& program, const std::vector<std::string>& args) {
    program_run run;
    std::string joined;
    for (const std::string& arg : args) joined.append(arg).push_back('\0');
    int status = -1, started = 0;
    int size = node_run(program.c_str(), joined.data(), static_cast<int>(args.size()), &status, &started);
    if (size < 0) {
        run.reason = "no program can be started from WebAssembly";
        return run;
    }
    std::string kept(static_cast<std::size_t>(size), '\0');
    node_take_output(kept.data());
    run.started = started != 0;
    run.status = status;
    (run.started ? run.output : run.reason) = std::move(kept);
    return run;
}

}  // namespace platform
