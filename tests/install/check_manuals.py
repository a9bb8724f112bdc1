#!/usr/bin/env python3
"""Checks the manual pages and the completion's option words.

lint:       `mandoc -T lint` reports nothing at warning level or above on any page.
options:    every option word that a program accepts appears in its page: the words of
            its own syntax help (`PROGRAM /?` on the built program), the long options and
            their "/" forms from its long-option table, and the accepted words that
            neither shows.
completion: the bash completion offers every long option of a program's table, its "/"
            form, and --version.
"""
import argparse
import glob
import os
import re
import subprocess
import sys

# Words the parsers accept that neither the syntax help nor a long-option table names:
# spellings of the same option, the help words and the end of the options.
UNLISTED = {
    "boxgrid": ["HELP", "-h", "--", "/BORDERS=", "/WID=", "/LEN=", "/LENGTH=", "/Q", "/INULL",
                "/INUL:"],
    "cellpull": ["HELP", "-h", "--", "/CONT=", "/WIDTH=", "/WID=", "/LEN=", "/LENGTH=", "/WRAP",
                 "/-WRAP", "/DEBUG", "/-DEBUG"],
}

# "/" words of a help text: a sign and capitals ("/-EJECT", "/?&H", "/UTF8", "/ALIGNH=" from
# "/ALIGNH=c") or a placeholder in small letters ("/n", "/+n"); "/1" and "/{+n}" are not.
SLASH_WORD = re.compile(r"(?<![A-Za-z0-9])/[-+@]?(?:[A-Z?&][A-Z0-9?&]*=?|[a-z]+)")
LONG_WORD = re.compile(r"(?<![A-Za-z0-9-])--[a-z][a-z0-9-]*=?")


def run(argv):
    return subprocess.run(argv, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=60)


def lint(man_dir):
    pages = sorted(glob.glob(os.path.join(man_dir, "*.1")))
    assert pages, "no manual pages in " + man_dir
    result = run(["mandoc", "-T", "lint", "-W", "warning"] + pages)
    report = (result.stdout + result.stderr).decode()
    if result.returncode != 0 or report:
        print(report or "mandoc exit status %d" % result.returncode)
        return 1
    print("%d pages clean" % len(pages))
    return 0


def rendered(page):
    """The page as a reader sees it, in lines as long as mandoc allows, without the
    overstrike of bold and underlined text, a line broken after a hyphen joined again."""
    result = run(["mandoc", "-T", "ascii", "-O", "width=1000", page])
    assert result.returncode == 0, result.stderr.decode()
    text = re.sub(r".\x08", "", result.stdout.decode())
    return re.sub(r"(?<=[A-Za-z]-)\n\s*", "", text)


def shows(text, word):
    """The word stands in the text as a whole word: not followed by more of an option."""
    tail = "" if word.endswith("=") else r"(?![A-Za-z0-9?&=-])"
    return re.search(r"(?<![A-Za-z0-9])" + re.escape(word) + tail, text) is not None


def help_words(program):
    result = run([program, "/?"])
    text = (result.stdout + result.stderr).decode("cp437")
    assert "Command syntax:" in text, text
    return set(SLASH_WORD.findall(text)) | set(LONG_WORD.findall(text))


def table_words(dump, program):
    """The long options of program's table and their "/" forms, from the dump's
    "LONG<TAB>/FORM" lines."""
    result = run([dump, program])
    assert result.returncode == 0, result
    words = set()
    for line in result.stdout.decode().splitlines():
        long_form, slash_form = line.split("\t")
        words.update(LONG_WORD.findall(long_form))
        words.update(SLASH_WORD.findall(slash_form))
    return words


def options(man_dir, bin_dir, dump):
    missing = []
    for program in ("boxgrid", "cellpull"):
        words = help_words(os.path.join(bin_dir, program)) | set(UNLISTED[program])
        if dump:
            words |= table_words(dump, program)
        text = rendered(os.path.join(man_dir, program + ".1"))
        missing += ["%s.1: %s" % (program, w) for w in sorted(words) if not shows(text, w)]
    if missing:
        print("options missing from the manual pages:\n  " + "\n  ".join(missing))
        return 1
    print("every option is in its page")
    return 0


def completion(script, dump):
    missing = []
    for program in ("boxgrid", "cellpull"):
        result = run(["bash", "--norc", "-c", 'source "$1"; _boxgrid_option_words "$2"', "bash",
                      script, program])
        offered = set(result.stdout.decode().split())
        result = run([dump, program])
        wanted = {"--version"}
        for line in result.stdout.decode().splitlines():
            long_form, slash_form = line.split("\t")
            wanted.add(long_form)
            if slash_form != "/":  # --columns= and --adjust= stand for "/" and a value
                wanted.add(slash_form)
        missing += ["%s: %s" % (program, w) for w in sorted(wanted)
                    if w not in offered and w + "." not in offered]  # "/EXT=" as "/EXT=."
    if missing:
        print("options the completion does not offer:\n  " + "\n  ".join(missing))
        return 1
    print("every long option and its / form is completed")
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("check", choices=["lint", "options", "completion"])
    parser.add_argument("--man", help="folder of the manual pages")
    parser.add_argument("--completion", help="the bash completion script")
    parser.add_argument("--bin", help="folder of the built programs")
    parser.add_argument("--long-options", metavar="DUMP",
                        help="the program that prints a program's long-option table")
    args = parser.parse_args()
    needed = {"lint": ["man"], "options": ["man", "bin"],
              "completion": ["completion", "long_options"]}[args.check]
    for name in needed:
        if getattr(args, name) is None:
            parser.error("%s needs --%s" % (args.check, name.replace("_", "-")))
    if args.check == "lint":
        return lint(args.man)
    if args.check == "completion":
        return completion(args.completion, args.long_options)
    return options(args.man, args.bin, args.long_options)


if __name__ == "__main__":
    sys.exit(main())
