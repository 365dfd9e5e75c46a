// The moment rule: from a moment's time to the refresh on the monitor then.
#include "machine/moment.h"

#include <limits>

namespace treize {

namespace {

// refresh_time_ns(k) is floor(k * period_num / period_den).
constexpr std::int64_t period_num = 14'368'000'000;
constexpr std::int64_t period_den = 1007;

}  // namespace

std::int64_t refresh_shown_at(std::int64_t time_ns) {
    if (time_ns <= 0) return 0;
    // floor(k * num / den) <= t  <=>  k * num <= (t + 1) * den - 1. With
    // u = t + 1 = a * num + b, the right side over num is a * den plus
    // (b * den - 1) / num, and b * den stays far below 2^63.
    const std::int64_t u = time_ns == std::numeric_limits<std::int64_t>::max() ? time_ns : time_ns + 1;
    const std::int64_t a = u / period_num;
    const std::int64_t b = u % period_num;
    if (b == 0) return a * period_den - 1;
    return a * period_den + (b * period_den - 1) / period_num;
}

std::int64_t moment_refresh(SeekTarget target, std::int64_t time_ns) {
    const std::int64_t shown = refresh_shown_at(time_ns);
    // A scene alone is its first refresh: the first at or after its start.
    if (target.scene > 0 && target.offset_ns == 0 && refresh_time_ns(shown) < time_ns) return shown + 1;
    return shown;
}

SeekTarget moment_seek(SeekTarget target) {
    if (target.scene != 0) return target;
    return {0, refresh_time_ns(refresh_shown_at(target.offset_ns))};
}

std::optional<SeekTarget> moment_seek_again(SeekTarget target, const SeekLanding& landing) {
    const std::int64_t refresh = moment_refresh(target, landing.time_ns);
    if (refresh >= landing.refresh) return std::nullopt;
    return SeekTarget{0, refresh_time_ns(refresh)};
}

}  // namespace treize
