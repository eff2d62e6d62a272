#!/usr/bin/env python3
"""Fails when a file of a lower layer includes a header of a higher one.

Every folder's layer is in LAYERS; a host/ subfolder counts as the host layer whatever its
parent; tests/ and bench/ are above everything. Only the project's own headers ("folder/...")
are checked. Prints each offending include as FILE:LINE: and exits 1 when there is one.
Usage: check-layers.py [project root]
"""
import os
import re
import sys

# Layer of each folder, lowest first. A file may include headers of its own layer and below.
LAYERS = {
    'support': 1,                 # the support library
    'rc': 1,                      # the built-in pictures: data the machine and the toolkit draw
    'cpu': 2, 'machine': 2, 'video': 2, 'sound': 2, 'input': 2, 'storage': 2,  # the emulated ST
    'host': 3, 'toolkit': 3,      # the host side: X11, audio, devices, widgets
    'dialogs': 4, 'settings': 4, 'app': 4,  # the program
    'tools': 4,                   # host programs for the project's files
    'tests': 5, 'bench': 5,
}
NAMES = {1: 'support', 2: 'emulated ST', 3: 'host', 4: 'program', 5: 'tests'}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCES = ('.cpp', '.h', '.hpp', '.cc')


def layer_of(path):
    """The layer of a path relative to the root, or None outside the table."""
    parts = path.split('/')
    if parts[0] not in LAYERS:
        return None
    if parts[0] not in ('tests', 'bench') and len(parts) > 2 and parts[1] == 'host':
        return LAYERS['host']
    return LAYERS[parts[0]]


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..')
    root = os.path.abspath(root)
    faults = 0
    for top in sorted(LAYERS):
        if top == 'host' or not os.path.isdir(os.path.join(root, top)):
            continue
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs.sort()
            for name in sorted(files):
                if not name.endswith(SOURCES):
                    continue
                path = os.path.relpath(os.path.join(folder, name), root)
                own = layer_of(path)
                with open(os.path.join(root, path), errors='replace') as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        header = m.group(1)
                        theirs = layer_of(header)
                        if theirs is not None and theirs > own:
                            print(f'{path}:{number}: includes "{header}" of the {NAMES[theirs]} '
                                  f'layer from the {NAMES[own]} layer')
                            faults += 1
    if faults:
        print(f'{faults} include(s) against the layers')
        return 1
    print('layers: every include points down or sideways')
    return 0


if __name__ == '__main__':
    sys.exit(main())
