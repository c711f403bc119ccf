/*
 * Breaks text into words and rebuilds it as lines that fit a pixel width. The wrapper measures
 * each word glyph by glyph, adds it to the current line or starts a new one, and moves finished
 * lines to the output. Traits holds what differs between 8-bit and 16-bit text, and the wrap
 * function limits the result to the caller's buffer.
 */
#include "FrontEnd/FEWordWrap.h"

#include "FrontEnd/FEMessages.h"
#include "FrontEnd/FEReport.h"

#include <string>

namespace {

template <typename Char>
struct Traits;

template <>
struct Traits<char> {
  // The cast keeps characters above 127 from becoming negative glyph numbers where char is signed.
  static const FontChar& glyph(const FontInfo& f, char c) { return f.Glyph8(static_cast<std::uint8_t>(c)); }
  static bool separates(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
  static constexpr bool forcedBreaks = true;
  static void tooLong(const std::string& word) { feReport("Word " + word + " too long for viewport !"); }
};

template <>
struct Traits<char16_t> {
  static const FontChar& glyph(const FontInfo& f, char16_t c) { return f.Glyph16(c); }
  // Here "|" is a separator, so it never ends up inside a token and forcedBreaks can be false.
  static bool separates(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'|'; }
  static constexpr bool forcedBreaks = false;
  static void tooLong(const std::u16string&) { feReport("Word too long for viewport !"); }
};

template <typename Char>
class Wrapper {
  using Text = std::basic_string<Char>;
  using T = Traits<Char>;

 public:
  Wrapper(std::int32_t width, const FontInfo& font, float scale, float hgap)
      : width_(width), font_(font), scale_(scale), hgap_(hgap) {
    // Starting with the space glyph gives place a valid last_ even for an empty word, as in the
    // part before a leading "|".
    last_ = &T::glyph(font, ' ');
    space_ = feTruncate(static_cast<float>(last_->Advance) * scale + hgap);
  }

  Text run(const Char* source) {
    const Char* p = source;
    while (*p) {
      while (*p && T::separates(*p)) ++p;
      const Char* start = p;
      while (*p && !T::separates(*p)) ++p;
      // Only separators were left, so the text is done.
      if (p == start) break;
      const Text token(start, p);
      std::size_t bar = T::forcedBreaks ? token.find(Char('|')) : Text::npos;
      if (bar == Text::npos) {
        placeLong(token, false);
      } else {
        // For "one two|three", the token "two|three" is cut here: "two" joins "one", and "three"
        // must begin a new line.
        placeLong(token.substr(0, bar), false);
        placeLong(token.substr(bar + 1), true);  // the rest is not split at further "|"
      }
    }
    if (!line_.empty()) finishLine();
    return out_;
  }

 private:
  // Words beyond the format's length are placed as several.
  void placeLong(const Text& word, bool followsBreak) {
    if (word.size() <= FE_WRAP_WORD) {
      place(word, followsBreak);
      return;
    }
    // Each further part begins a line of its own, so the word is not read as two.
    for (std::size_t at = 0; at < word.size(); at += FE_WRAP_WORD)
      place(word.substr(at, FE_WRAP_WORD), followsBreak && at == 0, at > 0);
  }

  void place(const Text& word, bool followsBreak, bool ownLine = false) {
    std::int32_t w = 0;
    for (Char c : word) {
      last_ = &T::glyph(font_, c);
      // The sum is truncated after each glyph, not once at the end: two glyphs of advance 5 at
      // scale 1.5 without a gap give 7, then 14, not 15.
      w = feTruncate(static_cast<float>(last_->Advance) * scale_ + static_cast<float>(w) + hgap_);
    }
    // The blank part after the last glyph need not fit in the line. With advance 8, width 6, scale
    // 1 and gap 1 the tail is 3, so a word of 30 after a line of 68 and a space of 5 just fits in
    // 100.
    const std::int32_t tail = feTruncate((static_cast<float>(last_->Advance) - static_cast<float>(last_->Width)) * scale_ + hgap_);
    if (line_.empty()) {
      // A word that is too wide is reported but still placed whole, since nothing here splits
      // words by pixel width.
      if (w > width_) T::tooLong(word);
      line_ = word;
      lineWidth_ = w;
      return;
    }
    // In 64 bits: glyph files may hold any numbers.
    const bool fits = static_cast<std::int64_t>(w) - tail + space_ + lineWidth_ <= width_ &&
                      line_.size() + 1 + word.size() <= FE_WRAP_LINE;
    if (!followsBreak && !ownLine && fits) {
      line_ += Char(' ');
      line_ += word;
      // The full width is kept, tail included, because the next word starts after it.
      lineWidth_ = feTruncate(static_cast<float>(static_cast<std::int64_t>(lineWidth_) + w + space_));
      return;
    }
    // The old line is finished before pendingEnds_ grows, so a mark still waiting goes to the line
    // before it and the new one to the line just finished.
    finishLine();
    line_ = word;
    lineWidth_ = w;
    if (followsBreak) ++pendingEnds_;
  }

  void finishLine() {
    if (out_.empty()) {
      out_ = line_;
    } else {
      if (pendingEnds_ > 0) {
        // The mark belongs to the line already at the end of out_, which is why it is written only
        // when the next line arrives: "one two", then 0xAC, "|" and "three".
        out_ += Char(0xAC);
        --pendingEnds_;
      }
      out_ += Char('|');
      out_ += line_;
    }
    line_.clear();
    lineWidth_ = 0;
  }

  std::int32_t width_;
  const FontInfo& font_;
  float scale_, hgap_;
  const FontChar* last_;
  std::int32_t space_ = 0;
  Text out_, line_;
  std::int32_t lineWidth_ = 0;
  std::int32_t pendingEnds_ = 0;
};

template <typename Char>
void wrap(const Char* source, Char* destination, std::size_t capacity, std::int32_t width, const FontInfo& font,
          float scale, float hgap) {
  // Without room for even a terminator, the destination is left untouched.
  if (capacity == 0) return;
  std::basic_string<Char> out;
  // A lone space is passed on as it is; the wrapper would skip it as a separator and return
  // nothing.
  if (source[0] == Char(' ') && source[1] == 0) {
    out = source;
  } else if (font.Chars > 0) {
    // A font without characters has no glyphs to measure with, so the result is empty.
    out = Wrapper<Char>(width, font, scale, hgap).run(source);
  }
  // The terminator needs a place too: a capacity of 8 leaves at most 7 characters.
  if (out.size() >= capacity) {
    feReport("FrontEnd: wrapped text cut at " + std::to_string(capacity - 1) + " characters");
    out.resize(capacity - 1);
  }
  for (std::size_t i = 0; i < out.size(); ++i) destination[i] = out[i];
  destination[out.size()] = 0;
}

}  // namespace

void wrapText(const char* source, char* destination, std::size_t capacity, std::int32_t width, const FontInfo& font,
              float scale, float hgap) {
  wrap(source, destination, capacity, width, font, scale, hgap);
}

void wrapWideText(const char16_t* source, char16_t* destination, std::size_t capacity, std::int32_t width,
                  const FontInfo& font, float scale, float hgap) {
  wrap(source, destination, capacity, width, font, scale, hgap);
}
