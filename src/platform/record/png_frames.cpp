#include "platform/record/png_frames.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sched.h>

#include <algorithm>
#include <cinttypes>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <mutex>
#include <stop_token>
#include <system_error>
#include <thread>
#include <vector>

#include "pictures/file_descriptor.h"
#include "platform/folder_contents.h"
#include "platform/interrupt.h"
#include "platform/output_file.h"
#include "platform/output_folders.h"
#include "platform/output_paths.h"
#include "platform/output_refusals.h"
#include "platform/png_writer.h"

namespace treize {

namespace {

// Past eight threads the demo itself, on one core, cannot keep them busy.
constexpr int most_writer_threads = 8;

// The cores this process may run on (taskset, cgroups), not the machine's.
int usable_cores() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
    return static_cast<int>(std::thread::hardware_concurrency());
}

std::filesystem::path without_trailing_separators(const std::filesystem::path& folder) {
    std::string text = folder.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

// A line of frames.csv: the refresh since the recording began, its time, the
// file, and the run's refresh (a column added last, so that readers of the
// first three keep working).
std::string index_line(std::int64_t refresh, const std::string& file, std::int64_t run_refresh) {
    const std::int64_t ns = refresh_time_ns(refresh);
    char line[128];
    std::snprintf(line, sizeof line, "%" PRId64 ",%" PRId64 ".%06" PRId64 ",%s,%" PRId64 "\n", refresh, ns / 1'000'000,
                  ns % 1'000'000, file.c_str(), run_refresh);
    return line;
}

}  // namespace

// Pictures waiting to be compressed and written, and the threads that do it.
// A failure drops the pictures queued after it but lets the earlier ones
// finish, so that the failure kept is the one a single thread meets first.
class PngFrames::Writers {
public:
    explicit Writers(int threads) : queue_limit_(2 * static_cast<std::size_t>(threads)) {
        for (int i = 0; i < threads; ++i)
            threads_.emplace_back([this](const std::stop_token& stop) { work(stop); });
    }
    // The pictures still queued are dropped; the threads finish the one in hand.
    ~Writers() {
        for (auto& thread : threads_) thread.request_stop();
    }
    Writers(const Writers&) = delete;
    Writers& operator=(const Writers&) = delete;

    // Waits while the queue is full.
    void add(std::filesystem::path file, const Frame& screen, const Palette& dac, std::vector<PngText> text) {
        std::unique_lock lock(mutex_);
        progress_.wait(lock, [this] { return queue_.size() < queue_limit_; });
        queue_.push_back({next_order_++, std::move(file), screen, dac, std::move(text)});
        queued_.notify_one();
    }

    void wait_until_written() {
        std::unique_lock lock(mutex_);
        progress_.wait(lock, [this] { return queue_.empty() && writing_ == 0; });
    }

    // The earliest picture's failure so far, or null.
    std::exception_ptr failure() {
        const std::lock_guard lock(mutex_);
        return failure_;
    }

private:
    struct Job {
        std::int64_t order;
        std::filesystem::path file;
        Frame screen;
        Palette dac;
        std::vector<PngText> text;
    };

    void work(const std::stop_token& stop) {
        std::unique_lock lock(mutex_);
        for (;;) {
            queued_.wait(lock, stop, [this] { return !queue_.empty(); });
            if (stop.stop_requested()) return;
            Job job = std::move(queue_.front());
            queue_.pop_front();
            if (!failure_ || job.order < failed_order_) {
                ++writing_;
                lock.unlock();
                std::exception_ptr failure;
                try {
                    write_indexed_png(job.file, job.screen, job.dac, Durability::caller_syncs,
                                      frame_sequence_compression, Existing::keep, job.text);
                } catch (...) {
                    failure = std::current_exception();
                }
                lock.lock();
                --writing_;
                if (failure && (!failure_ || job.order < failed_order_)) {
                    failure_ = failure;
                    failed_order_ = job.order;
                }
            }
            progress_.notify_all();
        }
    }

    const std::size_t queue_limit_;
    std::mutex mutex_;
    std::condition_variable_any queued_;  // a job was queued (or a thread is asked to stop)
    std::condition_variable progress_;    // a job was taken or finished
    std::deque<Job> queue_;
    std::int64_t next_order_ = 0;
    int writing_ = 0;
    std::exception_ptr failure_;
    std::int64_t failed_order_ = 0;
    // Last, so that the threads are stopped and joined before what they use
    // goes, even when starting one of them fails.
    std::vector<std::jthread> threads_;
};

std::string frame_file_name(std::int64_t refresh) {
    char name[32];
    std::snprintf(name, sizeof name, "%06" PRId64 ".png", refresh);
    return name;
}

PngFrames::PngFrames(const std::filesystem::path& folder, int threads, Existing existing, std::optional<RunFacts> run)
    : target_(without_trailing_separators(folder)), existing_(existing), run_(std::move(run)) {
    const std::string shown = shown_path(target_) + "/";
    std::error_code error;
    if (std::filesystem::is_symlink(target_, error))
        throw OutputError(shown + ": is a symbolic link; name the folder it points to, or remove the link");
    if (std::filesystem::exists(target_, error) &&
        !(std::filesystem::is_directory(target_, error) && std::filesystem::is_empty(target_, error))) {
        if (existing_ == Existing::keep) throw OutputError(exists_refusal(shown, OutputKind::new_folder));
        if (!holds_only_frames(target_))
            throw OutputError(shown + ": holds files that are not a recording's frames; it is left as it is");
    }
    // The threads first: if they cannot start, no folder is left behind.
    if (threads <= 0) threads = std::clamp(usable_cores(), 1, most_writer_threads);
    writers_ = std::make_unique<Writers>(threads);
    {
        // Made and noted in one step: a second Ctrl+C then takes it away.
        const SecondSignalWaits whole;
        built_ = create_fresh_folder_beside(target_);
        built_fd_ = ::open(built_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (built_fd_ < 0) {
            const std::string message = describe_errno(target_.string() + "/");
            std::filesystem::remove_all(built_, error);
            throw OutputError(message);
        }
        note_scratch_folder(built_fd_, built_);
    }
    // Where there is no /proc, the folder is reached by its name.
    const std::filesystem::path through = "/proc/self/fd/" + std::to_string(built_fd_);
    temporary_ = std::filesystem::is_directory(through, error) ? through : built_;
    index_ = "frame,time_ms,file,run_refresh\n";
}

PngFrames::~PngFrames() {
    // No thread may still be writing into the folder when it is closed or removed.
    writers_.reset();
    if (!committed_) {
        // Still noted while it goes, so that a second signal meanwhile finishes
        // the job. Emptied through its descriptor: its name may lead elsewhere now.
        remove_frames_folder(built_fd_, built_);
    }
    forget_scratch_folder(built_fd_);
    ::close(built_fd_);
}

void PngFrames::add_picture(const Frame& screen, const Palette& dac, std::int64_t tick) {
    if (writers_->failure()) {
        // An earlier picture, still being written, may fail too.
        writers_->wait_until_written();
        throw_if_failed();
    }
    const std::string name = frame_file_name(tick);
    writers_->add(
        temporary_ / name, screen, dac,
        run_ ? frame_text(run_->clock, first_refresh_ + tick, run_->pace, run_->version) : std::vector<PngText>{});
    index_ += index_line(tick, name, first_refresh_ + tick);
}

void PngFrames::throw_if_failed() {
    const std::exception_ptr failure = writers_->failure();
    if (!failure) return;
    try {
        std::rethrow_exception(failure);
    } catch (const OutputError& e) {
        // Name the folder the user asked for, not the one it is built in.
        std::string message = e.what();
        const std::string built = shown_path(temporary_);
        if (message.compare(0, built.size(), built) == 0)
            message.replace(0, built.size(), shown_path(target_));
        throw OutputError(message);
    }
}

void PngFrames::finish(std::int64_t end_tick) {
    writers_->wait_until_written();
    throw_if_failed();
    // The last line, with no file, marks where the last picture ends.
    index_ += index_line(end_tick, "", first_refresh_ + end_tick);
    OutputFile index(temporary_ / "frames.csv", Durability::caller_syncs);
    index.write(index_.data(), index_.size());
    index.commit();
    const std::string shown = shown_path(target_) + "/";
    // A folder replaced keeps its permissions.
    struct stat old {};
    const bool replacing = ::lstat(target_.c_str(), &old) == 0 && S_ISDIR(old.st_mode);
    if (replacing && ::fchmod(built_fd_, old.st_mode & 07777) != 0) throw OutputError(describe_errno(shown));
    // One flush of the file system for all the frames, rather than one per frame.
    sync_folder(temporary_, shown, true);
    struct stat built {}, named {};
    if (::fstat(built_fd_, &built) != 0 || ::lstat(built_.c_str(), &named) != 0 ||
        built.st_dev != named.st_dev || built.st_ino != named.st_ino)
        throw OutputError(shown + ": the folder being built was moved away from " + shown_path(built_));
    // From here on the folder is the output, not a scratch folder: a second
    // signal waits until it has its name (and the frames it replaced are gone).
    const SecondSignalWaits whole;
    forget_scratch_folder(built_fd_);
    std::error_code error;
    const bool full = replacing && !std::filesystem::is_empty(target_, error);
    if (full && existing_ == Existing::keep) {
        note_scratch_folder(built_fd_, built_);
        throw OutputError(shown + ": appeared while this run was writing it, and is left as it is "
                                  "(--overwrite replaces it)");
    }
    if (full) {
        // The old folder is opened once, never through a link, and judged, then
        // emptied through that descriptor: someone who can write the parent may
        // swap a link in at its name at any moment, and a name looked up again
        // would lead into the folder the link points to.
        const FileDescriptor old_folder(::open(target_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        const auto refuse = [&](const std::string& message) {
            note_scratch_folder(built_fd_, built_);
            throw OutputError(message);
        };
        if (old_folder.fd < 0)
            refuse(errno == ELOOP || errno == ENOTDIR
                       ? shown + ": was replaced by a link or a file while this run was writing it; it is left as it is"
                       : describe_errno(shown));
        if (!holds_only_frames(old_folder.fd))
            refuse(shown + ": holds files that are not a recording's frames; it is left as it is");
        // The old frames and the new swap names in one step; the old ones then go.
        if (::renameat2(AT_FDCWD, built_.c_str(), AT_FDCWD, target_.c_str(), RENAME_EXCHANGE) != 0)
            refuse(describe_errno(shown));
        committed_ = true;
        // What the exchange put at the built folder's name is the folder judged,
        // unless something was swapped in after the judging: that is left alone
        // (a link is taken away, which leaves what it points to as it is).
        struct stat judged {
        }, exchanged{};
        const bool same = ::fstat(old_folder.fd, &judged) == 0 && ::lstat(built_.c_str(), &exchanged) == 0 &&
                          judged.st_dev == exchanged.st_dev && judged.st_ino == exchanged.st_ino;
        if (same)
            remove_frames_folder(old_folder.fd, built_);
        else if (S_ISLNK(exchanged.st_mode))
            ::unlink(built_.c_str());
    } else {
        if (::rename(built_.c_str(), target_.c_str()) != 0) {
            const std::string message = errno == ENOTEMPTY || errno == EEXIST
                                            ? shown + ": appeared while this run was writing it, and is left as it is"
                                            : describe_errno(shown);
            note_scratch_folder(built_fd_, built_);
            throw OutputError(message);
        }
        committed_ = true;
    }
    sync_folder(target_.has_parent_path() ? target_.parent_path() : ".", shown);
}

}  // namespace treize
