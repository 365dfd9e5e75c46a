// The loading of modules: where they are, opening one, and keeping each once.
#include "platform/module.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "pictures/file_descriptor.h"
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

// The machine this program was built for, which its modules must be built for too.
#if defined(__x86_64__)
constexpr int native_machine = EM_X86_64;
#elif defined(__aarch64__)
constexpr int native_machine = EM_AARCH64;
#elif defined(__i386__)
constexpr int native_machine = EM_386;
#elif defined(__riscv)
constexpr int native_machine = EM_RISCV;
#elif defined(__powerpc64__)
constexpr int native_machine = EM_PPC64;
#elif defined(__arm__)
constexpr int native_machine = EM_ARM;
#elif defined(__s390x__)
constexpr int native_machine = EM_S390;
#else
#error "the ELF machine of this target is not listed"
#endif

// Reads `size` bytes at `offset`; false when the file holds fewer.
bool read_at(int fd, void* into, std::size_t size, off_t offset) {
    return ::pread(fd, into, size, offset) == static_cast<ssize_t>(size);
}

// What is wrong with `file` as a module of this program, judged before the
// loader maps it: the loader maps a file cut short without complaint, and the
// first touch of a page past its end ends the process with SIGBUS. Empty when
// nothing is: an ELF shared object of this program's class, byte order and
// machine, as long as its headers and every loaded segment say.
std::optional<std::string> module_fault(const std::filesystem::path& file) {
    const FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.fd < 0) return std::nullopt;  // the loader says why, in its words
    struct stat st {};
    if (::fstat(fd.fd, &st) != 0) return std::string(std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return std::string("not a file");
    const auto size = static_cast<std::uint64_t>(st.st_size);
    ElfW(Ehdr) header{};
    if (size == 0) return std::string("an empty file");
    if (!read_at(fd.fd, &header, sizeof header, 0) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0)
        return std::string("not a shared object");
    const bool native =
        header.e_ident[EI_CLASS] == (sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32) &&
        header.e_ident[EI_DATA] == (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB) &&
        header.e_type == ET_DYN && header.e_machine == native_machine;
    if (!native) return std::string("a shared object of another kind of machine or program");
    const std::string cut = "cut short at " + std::to_string(size) + " bytes";
    if (header.e_phentsize != sizeof(ElfW(Phdr)) ||
        header.e_phoff + static_cast<std::uint64_t>(header.e_phnum) * sizeof(ElfW(Phdr)) > size)
        return cut;
    if (header.e_shoff + static_cast<std::uint64_t>(header.e_shnum) * header.e_shentsize > size) return cut;
    std::vector<ElfW(Phdr)> segments(header.e_phnum);
    if (!read_at(fd.fd, segments.data(), segments.size() * sizeof(ElfW(Phdr)), static_cast<off_t>(header.e_phoff)))
        return cut;
    for (const ElfW(Phdr) & segment : segments)
        if (segment.p_type == PT_LOAD && segment.p_offset + segment.p_filesz > size)
            return cut + ", where its code needs " + std::to_string(segment.p_offset + segment.p_filesz);
    return std::nullopt;
}

}  // namespace

std::filesystem::path module_folder() { return (program_folder() / TREIZE_MODULES_FROM_PROGRAMS).lexically_normal(); }

Module::Module(std::string_view name, std::string_view purpose) {
    const std::filesystem::path file = module_folder() / (std::string(name) + ".so");
    description_ = std::string(purpose) + " module " + file.string();
    const std::string remedy = "; reinstall treize, or build the target " + std::string(name);
    if (const auto fault = module_fault(file))
        throw ModuleError("cannot load the " + description_ + " (" + *fault + ")" + remedy);
    // RTLD_NOW: a symbol the program lacks is an error here, not a crash later.
    handle_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle_) throw ModuleError("cannot load the " + description_ + " (" + loader_error(file) + ")" + remedy);
}

// RTLD_NODELETE keeps the code mapped after this, so addresses from entry stay usable.
Module::~Module() { dlclose(handle_); }

void* Module::entry(const char* symbol) const {
    // Drops any older error, so that the text reported below belongs to this lookup.
    dlerror();
    void* address = dlsym(handle_, symbol);
    if (!address) throw ModuleError("the " + description_ + " has no entry " + symbol + " (" + loader_error() + ")");
    return address;
}

// The lock is held while loading, so two threads cannot load one name twice. A failed load throws
// before anything is stored, and the next call tries again. For a name already loaded, `purpose`
// is ignored.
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
