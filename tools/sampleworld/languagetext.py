"""Front-end language text files: one "IDENTIFIER<tab>text" line per text, 8-bit
(Latin-1, with 0x80 for the euro sign) or UTF-16 little-endian after its byte-order mark."""


def language_text(entries, utf16=False):
    """entries: (identifier, text) pairs. Returns the file's bytes."""
    text = "".join("%s\t%s\r\n" % entry for entry in entries)
    if utf16:
        return b"\xff\xfe" + text.encode("utf-16-le")
    return text.replace("\u20ac", "\x80").encode("latin-1")
