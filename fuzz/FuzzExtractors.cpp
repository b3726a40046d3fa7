// Feeds arbitrary page bytes and page addresses to every extractor, the text
// primitives, UnescapeUrl and GetSiteId. A primitive may refuse its arguments
// with TextError; anything else that escapes, or a broken promise about a
// result, is a crash.

#include "resolve/Extractors.h"
#include "resolve/SiteTable.h"
#include "resolve/TextPrimitives.h"
#include "resolve/UnescapeUrl.h"

#include <cstdint>
#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>

namespace {

// Aborts instead of throwing, so that no catch of TextError can swallow a broken promise.
void require(bool promise)
{
    if (!promise)
        std::abort();
}

// Checks rules that hold for any input, without knowing the right answer.
void primitives(FuzzedDataProvider& data, const std::string& textIn, const std::string& pattern)
{
    using namespace text;
    const std::string_view t = textIn;
    const auto size = static_cast<Pos>(t.size());
    // Positions count from 1; the range reaches past both ends to try refused and clamped values.
    const Pos pos = data.ConsumeIntegralInRange<Pos>(-2, size + 2);
    const Pos count = data.ConsumeIntegralInRange<Pos>(-2, size + 2);
    const Case cs = data.ConsumeBool() ? Case::Sensitive : Case::Insensitive;
    try {
        const Pos at = find(t, pattern, pos, cs);
        // 0 means not found. Otherwise the whole match lies in the text: with size 5 and a pattern
        // of 2, a hit at 4 ends at 4 + 2 - 1 = 5.
        require(at == 0 || (at >= pos && at + static_cast<Pos>(pattern.size()) - 1 <= size));
    } catch (const TextError&) {
        require(pos < 1);
    }
    try {
        const Pos at = findLast(t, pattern, pos, cs);
        // The match must end by the start position; -1 and positions past the end stand for the
        // whole text.
        const Pos limit = pos == -1 || pos > size ? size : pos;
        require(at == 0 || (at >= 1 && at + static_cast<Pos>(pattern.size()) - 1 <= limit));
    } catch (const TextError&) {
    }
    try {
        // A negative count must be refused: if cut returned at all, its size could not be below
        // zero and this would abort.
        require(static_cast<Pos>(cut(t, pos, count).size()) <= count);
        require(cut(t, pos).size() <= t.size());
    } catch (const TextError&) {
        require(pos < 1 || count < 0);
    }
    try {
        require(left(t, count).size() == right(t, count).size());
    } catch (const TextError&) {
        require(count < 0);
    }
    (void)replaceAll(t, pattern, t.substr(0, 3), cs);
    require(reverse(reverse(t)) == t);
    (void)contains(t, pattern);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    FuzzedDataProvider data(bytes, size);
    const std::string address = data.ConsumeRandomLengthString(300);
    const std::string page = data.ConsumeRemainingBytesAsString();

    for (SiteId id = 0; id <= site::Highest; ++id) {
        if (const Extractor extract = extractor::forSite(id))
            (void)extract(page, address);
    }

    const SiteId id = GetSiteId(address);
    require(id == site::Unsupported || (id >= 1 && id <= site::Highest && id != 7));
    // The bound is fixed, however long the page is.
    require(UnescapeUrl(page).size() < 1024);
    require(UnescapeUrl(address).size() <= address.size());

    // The first provider is drained by now, so the numbers come from a second one over at most the
    // first 16 bytes.
    FuzzedDataProvider positions(bytes, size < 16 ? size : 16);
    primitives(positions, page, address);
    return 0;
}
