// The loading of modules: where they are, opening one, and keeping each once.
#include "platform/module.h"

#include <dlfcn.h>

#include <map>
#include <memory>
#include <mutex>

#include "platform/program_folder.h"

namespace treize {

namespace {

// The loader's last error, without the file's name in front when it names `file`.
std::string loader_error(const std::filesystem::path& file = {}) {
    const char* error = dlerror();
    std::string text = error ? error : "unknown error";
    const std::string prefix = file.string() + ": ";
    if (!file.empty() && text.starts_with(prefix)) text.erase(0, prefix.size());
    return text;
}

}  // namespace

std::filesystem::path module_folder() {
    return (program_folder() / TREIZE_MODULES_FROM_PROGRAMS).lexically_normal();
}

Module::Module(std::string_view name, std::string_view purpose) {
    const std::filesystem::path file = module_folder() / (std::string(name) + ".so");
    description_ = std::string(purpose) + " module " + file.string();
    // RTLD_NOW: a symbol the program lacks is an error here, not a crash later.
    handle_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle_)
        throw ModuleError("cannot load the " + description_ + " (" + loader_error(file) +
                          "); reinstall treize, or build the target " + std::string(name));
}

Module::~Module() { dlclose(handle_); }

void* Module::entry(const char* symbol) const {
    dlerror();
    void* address = dlsym(handle_, symbol);
    if (!address) throw ModuleError("the " + description_ + " has no entry " + symbol + " (" + loader_error() + ")");
    return address;
}

const Module& shared_module(std::string_view name, std::string_view purpose) {
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<Module>, std::less<>> loaded;
    const std::lock_guard lock(mutex);
    const auto found = loaded.find(name);
    if (found != loaded.end()) return *found->second;
    auto module = std::make_unique<Module>(name, purpose);
    return *loaded.emplace(std::string(name), std::move(module)).first->second;
}

}  // namespace treize
