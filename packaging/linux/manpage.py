#!/usr/bin/env python3
"""Writes a roff manual page from its Markdown source.

    manpage.py SOURCE.md OUTPUT VERSION

The source uses a small part of Markdown, the part a manual page needs:

    # NAME SECTION "HEADER" -- one-line summary
    ## HEADING                  a section
    plain lines                 a paragraph (blank lines separate paragraphs)
    TERM                        a tagged paragraph: the term, then its text
    :   text                    (continuation lines indented by four blanks)
    ```                         a literal block, kept as written
    `code`, **bold**, *italic*  inline: code and bold in bold, italic underlined

The date in the page header comes from SOURCE_DATE_EPOCH when it is set (the
package build sets it from the changelog), so the output is reproducible.
"""

import datetime
import os
import re
import sys

INLINE = re.compile(r"`([^`]+)`|\*\*([^*]+)\*\*|\*([^*]+)\*")


def escape(text):
    """Plain text in roff: backslashes and dashes escaped, quotes kept."""
    return text.replace("\\", "\\e").replace("-", "\\-")


def inline(text):
    out = []
    at = 0
    for match in INLINE.finditer(text):
        out.append(escape(text[at:match.start()]))
        code, bold, italic = match.groups()
        if italic is not None:
            out.append("\\fI" + escape(italic) + "\\fR")
        else:
            out.append("\\fB" + escape(code if code is not None else bold) + "\\fR")
        at = match.end()
    out.append(escape(text[at:]))
    line = "".join(out)
    # A line that starts with a control character would be read as a request.
    if line.startswith((".", "'")):
        line = "\\&" + line
    return line


def header(line, version, date):
    match = re.match(r'^# (\S+) (\d) "([^"]+)" -- (.+)$', line)
    if not match:
        raise SystemExit("first line must read: # NAME SECTION \"HEADER\" -- summary")
    name, section, title, summary = match.groups()
    return name, summary, [
        '.TH "{}" "{}" "{}" "{} {}" "{}"'.format(name.upper(), section, date, name, version, title),
        ".SH NAME",
        "{} \\- {}".format(escape(name), escape(summary)),
        # Ids, paths and options read better unbroken and with a ragged edge.
        ".nh",
        ".ad l",
    ]


def convert(lines, version, date):
    _, _, out = header(lines[0], version, date)
    i = 1
    in_paragraph = False
    while i < len(lines):
        line = lines[i]
        if line.startswith("```"):
            out += [".PP", ".RS 4", ".nf"]
            i += 1
            while i < len(lines) and not lines[i].startswith("```"):
                out.append(inline_literal(lines[i]))
                i += 1
            out += [".fi", ".RE"]
            in_paragraph = False
        elif line.startswith("## "):
            out.append(".SH " + line[3:].strip())
            in_paragraph = False
        elif not line.strip():
            in_paragraph = False
        elif i + 1 < len(lines) and lines[i + 1].startswith(":   "):
            out += [".TP", inline(line.strip())]
            i += 1
            out.append(inline(lines[i][4:].strip()))
            while i + 1 < len(lines) and lines[i + 1].startswith("    "):
                i += 1
                out.append(inline(lines[i].strip()))
            in_paragraph = False
        else:
            if not in_paragraph:
                out.append(".PP")
                in_paragraph = True
            elif lines[i - 1].startswith("`") and line.startswith("`"):
                # Synopsis lines: one form per line.
                out.append(".br")
            out.append(inline(line.strip()))
        i += 1
    return "\n".join(out) + "\n"


def inline_literal(text):
    line = escape(text)
    if line.startswith((".", "'")):
        line = "\\&" + line
    return line


def main():
    if len(sys.argv) != 4:
        raise SystemExit(__doc__)
    source, output, version = sys.argv[1:]
    epoch = os.environ.get("SOURCE_DATE_EPOCH")
    when = (datetime.datetime.fromtimestamp(int(epoch), datetime.timezone.utc)
            if epoch else datetime.datetime.now(datetime.timezone.utc))
    with open(source, encoding="utf-8") as f:
        lines = f.read().splitlines()
    page = convert(lines, version, when.strftime("%Y-%m-%d"))
    with open(output, "w", encoding="utf-8") as f:
        f.write(page)


if __name__ == "__main__":
    main()
