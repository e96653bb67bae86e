#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

// Where a series ends, written once for every reader of a results file: a
// series runs through the line 6 before the next marker line, so what a
// line gives is held until kHeldLines further lines of the series have
// come: only then is it sure to belong to it. A marker drops what is held;
// the end of the text hands it all on.
inline constexpr std::size_t kHeldLines = 5;

// What the last kHeldLines lines of a series gave, a T a line, oldest
// first. `belongs` sees each line's T once it belongs to the series, in the
// order of the lines.
template <class T> class HeldRing {
public:
    // One line more: when kHeldLines are held already, the oldest goes to
    // `belongs` first. Returns the new line's slot, for the caller to fill.
    template <class Belongs> T& push(Belongs&& belongs) {
        if (mPushed >= kHeldLines)
            belongs(std::as_const(mSlots[(mPushed - kHeldLines) % kRing]));
        return mSlots[mPushed++ % kRing];
    }
    // The text has ended: every held line goes to `belongs`, oldest first.
    template <class Belongs> void flush(Belongs&& belongs) {
        handOn(belongs);
        mPushed = 0;
    }
    // A marker line: what is held lies past the end of the series.
    void drop() noexcept { mPushed = 0; }
    // The lines that `later` was pushed, which follow these, as though each
    // had been pushed here. What `later` has handed on already comes after
    // everything held here, which goes to `belongs` first; the caller takes
    // what `later` handed on next.
    template <class Belongs> void append(const HeldRing& later, Belongs&& belongs) {
        if (later.mPushed < kHeldLines) {
            for (std::uint64_t i = 0; i < later.mPushed; ++i)
                push(belongs) = later.mSlots[i];
            return;
        }
        handOn(belongs);
        for (std::uint64_t i = later.mPushed - kHeldLines; i < later.mPushed; ++i)
            mSlots[(mPushed + i) % kRing] = later.mSlots[i % kRing];
        mPushed += later.mPushed;
    }
    // `lines` lines that give nothing: a T{} each, which `belongs` must
    // take as nothing, as only the last kHeldLines of them are handed on.
    template <class Belongs> void skip(std::uint64_t lines, Belongs&& belongs) {
        if (lines < kHeldLines) {
            for (std::uint64_t i = 0; i < lines; ++i)
                push(belongs) = T{};
            return;
        }
        handOn(belongs);
        mSlots.fill(T{});
        mPushed += lines;
    }
    // The lines pushed since the ring was made, dropped or flushed.
    std::uint64_t pushed() const noexcept { return mPushed; }

private:
    template <class Belongs> void handOn(Belongs& belongs) {
        for (std::uint64_t i = mPushed > kHeldLines ? mPushed - kHeldLines : 0; i < mPushed; ++i)
            belongs(std::as_const(mSlots[i % kRing]));
    }

    // A power of two above kHeldLines, so that a line's slot is its number
    // masked.
    static constexpr std::uint64_t kRing = 8;
    static_assert(kRing > kHeldLines && (kRing & (kRing - 1)) == 0);
    std::array<T, kRing> mSlots{};
    std::uint64_t mPushed = 0;
};

// The value fields of the held lines themselves (up to 9 bytes each), for
// a reader that reads a field only once it belongs to the series.
class HeldFields {
public:
    // Holds `field`; when kHeldLines fields are held already, the oldest
    // goes to `belongs` first.
    template <class Belongs> void push(std::string_view field, Belongs&& belongs) {
        Field& held = mRing.push([&belongs](const Field& oldest) { belongs(oldest.view()); });
        held.size = field.size() < held.bytes.size() ? field.size() : held.bytes.size();
        // A whole field is the usual case: a copy of known length.
        if (held.size == held.bytes.size())
            std::memcpy(held.bytes.data(), field.data(), held.bytes.size());
        else if (held.size > 0)
            std::memcpy(held.bytes.data(), field.data(), held.size);
    }
    // Hands every held field to `belongs`, oldest first.
    template <class Belongs> void flush(Belongs&& belongs) {
        mRing.flush([&belongs](const Field& held) { belongs(held.view()); });
    }
    void drop() noexcept { mRing.drop(); }

private:
    struct Field {
        std::array<char, 9> bytes{};
        std::size_t size = 0;
        std::string_view view() const noexcept { return {bytes.data(), size}; }
    };
    HeldRing<Field> mRing;
};
