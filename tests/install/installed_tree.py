"""What an installation holds: the files under the prefix, and boxgrid's logo block."""
import os
import struct


def expected_files(source):
    """The path, relative to the prefix, of every file that the install rules write."""
    files = {
        "bin/boxgrid",
        "bin/cellpull",
        "share/man/man1/boxgrid.1",
        "share/man/man1/cellpull.1",
        "share/bash-completion/completions/boxgrid",
        "share/bash-completion/completions/cellpull",
        "share/doc/boxgrid/README.md",
    }
    examples = os.path.join(source, "examples")
    for base, _, names in os.walk(examples):
        for name in names:
            relative = os.path.relpath(os.path.join(base, name), examples)
            if relative != "show.sh":  # runs the build tree's programs; not for users
                files.add("share/doc/boxgrid/examples/" + relative)
    return files


def files_under(root):
    """The relative paths of the files (not directories) below root."""
    found = set()
    for base, _, names in os.walk(root):
        for name in names:
            found.add(os.path.relpath(os.path.join(base, name), root))
    return found


def elf_image_end(data):
    """Where the ELF image ends: after its section header table."""
    assert data[:4] == b"\x7fELF", "not an ELF file"
    order = "<" if data[5] == 1 else ">"
    if data[4] == 2:
        offset = struct.unpack_from(order + "Q", data, 0x28)[0]
        entry_size, count = struct.unpack_from(order + "HH", data, 0x3A)
    else:
        offset = struct.unpack_from(order + "I", data, 0x20)[0]
        entry_size, count = struct.unpack_from(order + "HH", data, 0x2E)
    return offset + entry_size * count


def check_logo_block(program, source):
    """The logo block follows the ELF image of program whole, as the build appended it."""
    with open(program, "rb") as f:
        data = f.read()
    with open(os.path.join(source, "console", "SIGLOGO.ADD"), "rb") as f:
        block = f.read()
    tail = data[elf_image_end(data):]
    assert tail == block, "%s: %d bytes after the ELF image, not the %d of the logo block" % (
        program, len(tail), len(block))
