#!/usr/bin/env python3
"""Puts the site together from the player's build (index.js, index.wasm) and the page in web/.

    web/make_site.py MODULE_DIR KMVTOOL ICON_SVG OUT_DIR

Every file but index.html, sw.js and manifest.webmanifest is named by its content
(name.HASH.ext), so an index.html always names the module files built with it and
caches may keep them for ever; the service worker carries the list of files and a
version drawn from all of them. The icons are drawn from the game's artwork by
kmvtool, as the desktop's are.
"""
import hashlib
import json
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

WEB = Path(__file__).resolve().parent
ICON_SIZES = (32, 192, 512)


def digest(data: bytes) -> str:
    return hashlib.sha256(data).hexdigest()[:12]


def main(module_dir: str, kmvtool: str, icon_svg: str, out_dir: str) -> None:
    module, out = Path(module_dir), Path(out_dir)
    if out.exists():
        shutil.rmtree(out)
    out.mkdir(parents=True)

    named = {}  # the name in the templates -> the file's name in the site

    def add(template_name: str, data: bytes) -> str:
        stem, dot, ext = template_name.rpartition('.')
        name = f'{stem}.{digest(data)}{dot}{ext}'
        (out / name).write_bytes(data)
        named[template_name] = name
        return name

    with tempfile.TemporaryDirectory() as work:
        for size in ICON_SIZES:
            png = Path(work) / f'{size}.png'
            subprocess.run([kmvtool, 'icon', icon_svg, str(png), '--size', str(size), '--palette'], check=True,
                           stdout=subprocess.DEVNULL)
            add(f'icon-{size}.png', png.read_bytes())
    js, wasm = (module / 'index.js').read_bytes(), (module / 'index.wasm').read_bytes()
    site = {
        'game': add('kestrel.js', js),
        'wasm': add('kestrel.wasm', wasm),
        'bytes': {'js': len(js), 'wasm': len(wasm)},
    }
    for script in ('save-store.js', 'page.js'):
        add(script, (WEB / script).read_bytes())

    def fill(template: str, extra: dict) -> bytes:
        text = (WEB / template).read_text()
        for key, value in {**named, **extra}.items():
            text = text.replace(f'@{key}@', value)
        left = re.findall(r'@[\w.-]+@', text)
        if left:
            raise SystemExit(f'make_site: {template} names what the site lacks: {left}')
        return text.encode()

    page = fill('index.html', {'site.json': json.dumps(site)})
    (out / 'index.html').write_bytes(page)
    manifest = fill('manifest.webmanifest', {})
    (out / 'manifest.webmanifest').write_bytes(manifest)

    kept = ['index.html', 'manifest.webmanifest'] + sorted(named.values())
    version = digest(page + manifest + ' '.join(kept).encode())
    (out / 'sw.js').write_bytes(fill('sw.js', {'version': version, 'files': json.dumps(kept)}))
    print(f'make_site: version {version}, {len(kept) + 1} files')


if __name__ == '__main__':
    if len(sys.argv) != 5:
        raise SystemExit(__doc__)
    main(*sys.argv[1:])
