#!/usr/bin/env python3
"""Packs the page's build output into the executable.

Writes, into the output directory:
  embedded_assets.bin  every file zlib-compressed, one after the other
  embedded_assets.S    the blob, pulled in with .incbin (fast to build)
  embedded_assets.cpp  the table sorted by path, and the SHA-256 of every
                       script under /assets/ for the page's script-src
A missing build output gives an empty table, so the shell still builds.
"""

import base64
import hashlib
import pathlib
import sys
import zlib

SCRIPT_SUFFIXES = (".js", ".mjs")


def cpp_string(text: str) -> str:
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def collect(dist: pathlib.Path):
    if not dist.is_dir():
        return []
    files = [p for p in dist.rglob("*") if p.is_file()]
    return sorted(("/" + p.relative_to(dist).as_posix(), p) for p in files)


def write_if_changed(path: pathlib.Path, data: bytes) -> None:
    if path.exists() and path.read_bytes() == data:
        return
    path.write_bytes(data)


def main() -> int:
    dist = pathlib.Path(sys.argv[1])
    out = pathlib.Path(sys.argv[2])
    out.mkdir(parents=True, exist_ok=True)

    blob = bytearray()
    rows = []
    hashes = []
    for url_path, file in collect(dist):
        data = file.read_bytes()
        packed = zlib.compress(data, 9)
        rows.append((url_path, len(blob), len(packed), len(data)))
        blob += packed
        if url_path.startswith("/assets/") and url_path.endswith(SCRIPT_SUFFIXES):
            hashes.append(base64.b64encode(hashlib.sha256(data).digest()).decode("ascii"))

    blob_path = out / "embedded_assets.bin"
    write_if_changed(blob_path, bytes(blob))
    assembly = (
        '    .section .rodata\n'
        '    .balign 16\n'
        '    .global vt_embedded_asset_blob\n'
        'vt_embedded_asset_blob:\n'
        f'    .incbin "{blob_path.as_posix()}"\n'
        '    .byte 0\n'
        '    .section .note.GNU-stack,"",@progbits\n'
    )
    write_if_changed(out / "embedded_assets.S", assembly.encode())

    lines = [
        '#include "embedded_assets.hpp"',
        "",
        'extern "C" const std::uint8_t vt_embedded_asset_blob[];',
        "",
        "namespace vt {",
        "",
        "namespace {",
        "",
        f"const EmbeddedAsset assets[] = {{",
    ]
    for url_path, offset, packed, size in rows:
        lines.append(f"    {{{cpp_string(url_path)}, {{vt_embedded_asset_blob + {offset}, {packed}}}, {size}}},")
    if not rows:
        lines.append('    {"", {}, 0},')
    lines += ["};", "", "const std::string_view script_hashes[] = {"]
    lines += [f"    {cpp_string(h)}," for h in hashes] or ['    "",']
    lines += [
        "};",
        "",
        "} // namespace",
        "",
        "std::span<const EmbeddedAsset> embedded_assets() {",
        f"    return std::span<const EmbeddedAsset>(assets, {len(rows)});",
        "}",
        "",
        "std::span<const std::string_view> embedded_script_hashes() {",
        f"    return std::span<const std::string_view>(script_hashes, {len(hashes)});",
        "}",
        "",
        "} // namespace vt",
        "",
    ]
    write_if_changed(out / "embedded_assets.cpp", "\n".join(lines).encode())
    return 0


if __name__ == "__main__":
    sys.exit(main())
