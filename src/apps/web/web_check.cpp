// The page's check of the visitor's own pictures, before any of them plays:
// the ten names, each found, missing or refused, by the reader's own rules,
// in the words of `treize-tool check`. check_worker.js calls it on the folder it
// mounted; the run itself is not started.
#include <emscripten.h>

#include <memory>
#include <string>

#include "demo/demo.h"
#include "pictures/pcx.h"

namespace treize {

namespace {

constexpr const char* checked_folder = "/pictures";

// One picture to the page: status "ok", "missing" or "refused"; `found` the
// file's own name when one was found; `reason` why it is refused; `warnings`
// one per line.
EM_JS(void, page_checked, (const char* name, const char* status, const char* found, const char* reason,
                           const char* warnings), {
    Module.page.checked(UTF8ToString(name), UTF8ToString(status), UTF8ToString(found), UTF8ToString(reason),
                        UTF8ToString(warnings));
});

void check_one(std::string_view name, Frame& frame) {
    const std::string wanted(name);
    const auto path = find_picture(checked_folder, name);
    if (!path) {
        page_checked(wanted.c_str(), "missing", "", "missing", "");
        return;
    }
    const std::string found = path->filename().string();
    Palette palette{};
    frame.fill(0);
    const PcxInfo info = inspect_pcx(*path, frame, palette);
    if (info.status != PcxStatus::ok) {
        const std::string reason = info.status == PcxStatus::cannot_open ? "cannot be opened" : refusal_reason(info);
        page_checked(wanted.c_str(), "refused", found.c_str(), reason.c_str(), "");
        return;
    }
    std::string warnings;
    for (const std::string& warning : pcx_warnings(info)) warnings += warning + "\n";
    page_checked(wanted.c_str(), "ok", found.c_str(), "", warnings.c_str());
}

}  // namespace

}  // namespace treize

extern "C" EMSCRIPTEN_KEEPALIVE void treize_check_pictures() {
    const auto frame = std::make_unique<treize::Frame>();
    for (const std::string_view name : treize::demo_pictures) treize::check_one(name, *frame);
}
