/*
 * Builds item states, turns them into status texts and reads such texts back. Each factory starts
 * from a fresh state with its phase set and fills in just the fields that phase uses. Reading
 * first sorts a text by its ItemStatus kind, then parses the details; a text that does not parse
 * exactly is kept word for word under the Other phase, so it is shown again unchanged.
 */
#include "queue/ItemState.h"

#include "format/FormatSize.h"
#include "queue/ItemStatus.h"
#include "queue/ItemTexts.h"

#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <optional>
#include <utility>

ItemState ItemState::withPhase(ItemPhase phase)
{
    ItemState state;
    state.phase = phase;
    return state;
}

ItemState ItemState::preparing(std::int64_t progress)
{
    ItemState state = withPhase(ItemPhase::Preparing);
    state.progress = progress;
    return state;
}

ItemState ItemState::startingTransfer()
{
    return transferred(NoProgress);
}

ItemState ItemState::transferred(std::int64_t progress)
{
    ItemState state = withPhase(ItemPhase::Transferring);
    state.progress = progress;
    return state;
}

// Here progress holds a number of bytes, not a percentage; sizeUnknown tells the two apart.
ItemState ItemState::bytesSoFar(std::int64_t bytes)
{
    ItemState state = transferred(bytes);
    state.sizeUnknown = true;
    return state;
}

ItemState ItemState::retrying(std::int64_t secondsLeft, int retry, int retries)
{
    ItemState state = withPhase(ItemPhase::Retrying);
    state.secondsLeft = secondsLeft;
    state.retry = retry;
    state.retries = retries;
    return state;
}

ItemState ItemState::failed(std::string reason)
{
    ItemState state = withPhase(ItemPhase::Failed);
    state.detail = std::move(reason);
    return state;
}

ItemState ItemState::other(std::string text)
{
    ItemState state = withPhase(ItemPhase::Other);
    state.detail = std::move(text);
    return state;
}

// Clamped, so a negative progress gives 0 and a byte count above 100 gives 100.
int ItemState::percent() const
{
    return static_cast<int>(std::clamp<std::int64_t>(progress, 0, 100));
}

std::string statusTextOf(const ItemState& state)
{
    switch (state.phase) {
    case ItemPhase::Waiting:
        return itemtexts::Waiting;
    case ItemPhase::Preparing:
        // Progress above 100 means that no percentage is known, and gives the text with dots;
        // readPreparing uses 101 for it.
        if (state.progress <= 100)
            return std::string(itemtexts::PreparingPrefix) + " (" + std::to_string(state.progress) + "%)";
        return std::string(itemtexts::PreparingPrefix) + "...";
    case ItemPhase::Transferring:
        // Tested before the sign and the plain number, since progress is in bytes here. A size
        // text kept in detail wins over the count, because a state read from a text has no real
        // count.
        if (state.sizeUnknown) {
            const std::string size
                = state.detail.empty() ? FormatSize(static_cast<float>(state.progress)) : state.detail;
            return size + itemtexts::SoFarSuffix;
        }
        if (state.progress < 0)
            return itemtexts::StartDownloading;
        return std::to_string(state.progress);
    case ItemPhase::Retrying:
        return itemtexts::RetryingPrefix + std::to_string(state.secondsLeft) + " s ("
            + std::to_string(state.retry) + " of " + std::to_string(state.retries) + ")";
    case ItemPhase::Complete:
        return itemtexts::Complete;
    // The reason in detail is not part of the text, so reading the text back loses it.
    case ItemPhase::Failed:
        return itemtexts::Error;
    case ItemPhase::Cancelled:
        return itemtexts::Cancelled;
    case ItemPhase::Unsupported:
        return itemtexts::NotSupported;
    case ItemPhase::Other:
        return state.detail;
    }
    return state.detail;
}

namespace {

// "Preparing (45%)" and "Preparing..."; nullopt for another text that begins so.
std::optional<ItemState> readPreparing(std::string_view text)
{
    // The text must begin with the prefix: removing more characters than it has is undefined.
    text.remove_prefix(std::string_view(itemtexts::PreparingPrefix).size());
    if (text == "...")
        return ItemState::preparing(101);
    if (!text.starts_with(" (") || !text.ends_with("%)"))
        return std::nullopt;
    // Drops two characters at each end: " (45%)" has 6, so 2 are taken from position 2, "45". The
    // two tests above ensure at least 4 characters, so the length cannot wrap around.
    text = text.substr(2, text.size() - 4);
    std::int64_t progress = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), progress);
    // The number must fill the whole text between the brackets, and one above 100 would be written
    // back as dots.
    if (error != std::errc() || end != text.data() + text.size() || progress > 100)
        return std::nullopt;
    return ItemState::preparing(progress);
}

// "Retrying in 4 s (2 of 5)".
std::optional<ItemState> readRetrying(std::string_view text)
{
    std::int64_t seconds = 0;
    int retry = 0;
    int retries = 0;
    // sscanf needs a terminated string, which a string_view does not promise.
    const std::string copy(text.substr(std::string_view(itemtexts::RetryingPrefix).size()));
    char end = 0;
    // The fourth conversion picks up the character after the last number, which shows that the
    // bracket was closed.
    if (std::sscanf(copy.c_str(), "%" SCNd64 " s (%d of %d%c", &seconds, &retry, &retries, &end) != 4
        || end != ')')
        return std::nullopt;
    ItemState state = ItemState::retrying(seconds, retry, retries);
    // sscanf skips blanks and ignores what follows the bracket, so the state is written out again
    // and compared: "04 s" would come back as "4 s" and is refused.
    if (statusTextOf(state) != text)
        return std::nullopt;
    return state;
}

} // namespace

ItemState readStatusText(std::string_view text)
{
    const ItemStatus read(text);
    switch (read.kind()) {
    case ItemStatus::Kind::Number:
        // A negative number becomes 0, as a negative progress would be shown as the start of the
        // download.
        return ItemState::transferred(std::max<std::int64_t>(0, read.count()));
    case ItemStatus::Kind::PageFetch:
        if (std::optional<ItemState> state = readPreparing(text))
            return *state;
        break;
    case ItemStatus::Kind::BytesSoFar: {
        ItemState state = ItemState::bytesSoFar(0);
        // The text gives a rounded size, not bytes, so it is kept as it stands and progress stays
        // 0.
        state.detail
            = std::string(text.substr(0, text.size() - std::string_view(itemtexts::SoFarSuffix).size()));
        return state;
    }
    case ItemStatus::Kind::Retrying:
        if (std::optional<ItemState> state = readRetrying(text))
            return *state;
        break;
    case ItemStatus::Kind::Complete:
        return ItemState::complete();
    case ItemStatus::Kind::Error:
        return ItemState::failed();
    case ItemStatus::Kind::Cancelled:
        return ItemState::cancelled();
    case ItemStatus::Kind::Other:
        if (text == itemtexts::Waiting)
            return ItemState::waiting();
        if (text == itemtexts::NotSupported)
            return ItemState::unsupported();
        if (text == itemtexts::StartDownloading)
            return ItemState::startingTransfer();
        break;
    }
    // Also reached when a preparing or retrying text did not parse, such as one with 120%.
    return ItemState::other(std::string(text));
}
