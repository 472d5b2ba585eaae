#!/usr/bin/python3
"""Checks that every folder includes only the layers below it.

usage: check-layers.py [ROOT]     (ROOT defaults to the repository this script sits in)

Reads the #include lines of every *.h, *.cpp and *.h.in under ROOT and prints one line per include
that goes against the table below, then exits 1; exits 0 when there is none. Quoted includes name
a folder from the root ("jobs/CWVXDoc.h"); a bare name is a file beside the includer, moc output
for the includer's own library, or a header that a CMakeLists.txt generates with configure_file.
Angle-bracket includes are system headers, looked at only for Qt: the lowest layers use no Qt at
all, and logic outside ui/ folders no Qt Widgets. tests/, bench/ and fuzz/ are not layers (they
may use anything) and are not read; nor is anything hidden or any build tree.
"""
import os
import re
import sys

NO_QT, QT_CORE, WIDGETS = "no Qt", "Qt without Widgets", "Qt Widgets"

# folder: (Qt it may use, folders it may include besides itself). A folder belongs to the longest
# entry that matches its path; "**" stands for any number of folders. Each "<x>/ui" entry may also
# include its own logic folder <x> and everything <x> may include. Nothing lists app/, so nothing
# outside app/ may include it.
LAYERS = {
    "core": (NO_QT, []),
    "autogauge": (NO_QT, ["core"]),
    "autogauge/driver": (NO_QT, ["autogauge", "core"]),
    "gauge": (NO_QT, ["core"]),
    "tools": (NO_QT, ["core"]),
    "platform": (QT_CORE, ["core"]),
    "platform/**/ui": (WIDGETS, ["platform", "core"]),
    "celledit": (WIDGETS, []),
    "settings": (QT_CORE, ["platform", "core"]),
    "jobs": (QT_CORE, ["settings", "platform", "gauge", "autogauge", "autogauge/driver", "core"]),
    "jobs/autogauge": (QT_CORE, ["jobs", "settings", "platform", "gauge", "autogauge",
                                 "autogauge/driver", "core"]),
    "calibration": (QT_CORE, ["jobs", "settings", "platform", "gauge", "autogauge",
                              "autogauge/driver", "core"]),
    "gauge/ui": (WIDGETS, ["platform/**/ui", "platform"]),
    "jobs/ui": (WIDGETS, ["gauge/ui", "platform/**/ui", "celledit"]),
    "jobs/autogauge/ui": (WIDGETS, ["jobs/ui", "gauge/ui", "platform/**/ui", "celledit"]),
    "calibration/ui": (WIDGETS, ["jobs/ui", "gauge/ui", "platform/**/ui", "celledit"]),
    "app": (QT_CORE, ["jobs/autogauge", "jobs", "calibration", "settings", "platform", "gauge",
                      "autogauge", "autogauge/driver", "core"]),
    "app/ui": (WIDGETS, ["jobs/autogauge/ui", "jobs/ui", "calibration/ui", "gauge/ui",
                         "platform/**/ui", "celledit"]),
}

NOT_LAYERS = {"tests", "bench", "fuzz", "build"}
SOURCE_SUFFIXES = (".h", ".cpp", ".h.in")

# Class headers of the QtWidgets module (and the print dialogs, which are widgets too). Logic
# outside ui/ folders may not include them. QAction, QShortcut and QFileSystemModel are Qt Gui.
QT_WIDGETS_HEADERS = set("""
    QAbstractButton QAbstractItemDelegate QAbstractItemView QAbstractScrollArea QAbstractSlider
    QAbstractSpinBox QApplication QBoxLayout QButtonGroup QCheckBox
    QColorDialog QColumnView QComboBox QCommandLinkButton QCompleter QDataWidgetMapper QDateEdit
    QDateTimeEdit QDial QDialog QDialogButtonBox QDockWidget QDoubleSpinBox QErrorMessage
    QFileDialog QFocusFrame QFontComboBox QFontDialog QFormLayout QFrame
    QGraphicsItem QGraphicsScene QGraphicsView QGridLayout QGroupBox QHBoxLayout QHeaderView
    QInputDialog QItemDelegate QKeySequenceEdit QLabel QLayout QLCDNumber QLineEdit QListView
    QListWidget QListWidgetItem QMainWindow QMdiArea QMdiSubWindow QMenu QMenuBar QMessageBox
    QPlainTextEdit QProgressBar QProgressDialog QPushButton QRadioButton QRubberBand QScrollArea
    QScrollBar QSizeGrip QSizePolicy QSlider QSpacerItem QSpinBox QSplashScreen QSplitter
    QStackedLayout QStackedWidget QStatusBar QStyle QStyledItemDelegate QStyleFactory QStyleOption
    QStylePainter QSystemTrayIcon QTabBar QTableView QTableWidget QTableWidgetItem QTabWidget
    QTextBrowser QTextEdit QTimeEdit QToolBar QToolBox QToolButton QToolTip QTreeView QTreeWidget
    QTreeWidgetItem QTreeWidgetItemIterator QUndoView QVBoxLayout QWhatsThis QWidget QWidgetAction
    QWizard QWizardPage QtWidgets
    QAbstractPrintDialog QPageSetupDialog QPrintDialog QPrintPreviewDialog QPrintPreviewWidget
""".split())

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
CONFIGURE_FILE = re.compile(r"configure_file\s*\(\s*\S+\s+\S*?([^/\s]+)[\s)]")


def pattern_score(pattern, folder):
    """How many named folders of `pattern` match the start of `folder`, or None."""
    def match(p, f):
        if not p:
            return True
        if p[0] == "**":
            return any(match(p[1:], f[i:]) for i in range(len(f) + 1))
        return bool(f) and p[0] == f[0] and match(p[1:], f[1:])

    parts = pattern.split("/")
    folders = folder.split("/") if folder else []
    # A pattern names a folder and everything under it.
    for end in range(len(folders), -1, -1):
        if match(parts, folders[:end]):
            return sum(1 for p in parts if p != "**")
    return None


def layer_of(folder):
    """The table entry `folder` belongs to: the one that names most of its path."""
    best, best_score = None, 0
    for pattern in LAYERS:
        score = pattern_score(pattern, folder)
        if score is not None and score > best_score:
            best, best_score = pattern, score
    return best


def allowed_layers(layer):
    _, allowed = LAYERS[layer]
    result = {layer, *allowed}
    if layer.endswith("/ui") and "**" not in layer:
        logic = layer[: -len("/ui")]
        result |= allowed_layers(logic)
    return result


def qt_use(header):
    """The Qt an angle-bracket include needs: None, QT_CORE or WIDGETS."""
    if not header.startswith("Q"):
        return None
    module, _, name = header.rpartition("/")
    if module == "QtWidgets" or name in QT_WIDGETS_HEADERS:
        return WIDGETS
    return QT_CORE


def generated_headers(root):
    """Header name -> folder, for headers a CMakeLists.txt generates with configure_file."""
    found = {}
    for folder, path in walk(root, ("CMakeLists.txt",)):
        with open(path, encoding="utf-8", errors="replace") as f:
            for name in CONFIGURE_FILE.findall(f.read()):
                found[name] = folder
    return found


def walk(root, suffixes):
    """(folder relative to root, path) of each file whose name ends with one of `suffixes`."""
    for dirpath, dirnames, filenames in os.walk(root):
        rel = os.path.relpath(dirpath, root).replace(os.sep, "/")
        rel = "" if rel == "." else rel
        dirnames[:] = sorted(
            d for d in dirnames
            if not d.startswith(".")
            and not (rel == "" and (d in NOT_LAYERS or d.startswith("build")))
            and not os.path.exists(os.path.join(dirpath, d, "CMakeCache.txt")))
        for name in sorted(filenames):
            if name.endswith(suffixes):
                yield rel, os.path.join(dirpath, name)


def check(root):
    generated = generated_headers(root)
    problems = []
    for folder, path in walk(root, SOURCE_SUFFIXES):
        shown = os.path.relpath(path, root).replace(os.sep, "/")
        if not folder:
            continue  # files at the top are not part of any layer's code
        layer = layer_of(folder)
        if layer is None:
            problems.append(f"{shown}:1: folder {folder} belongs to no layer")
            continue
        qt, _ = LAYERS[layer]
        allowed = allowed_layers(layer)
        with open(path, encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                bracket, target = m.groups()
                where = f"{shown}:{number}: folder {folder} may not include"
                if bracket == "<":
                    need = qt_use(target)
                    if need and (qt == NO_QT or (need == WIDGETS and qt != WIDGETS)):
                        problems.append(f"{where} <{target}> ({layer} uses {qt})")
                    continue
                if "/" not in target:
                    if os.path.exists(os.path.join(os.path.dirname(path), target)):
                        continue
                    if target.startswith("moc_") or target.endswith(".moc"):
                        continue  # written by moc for the includer's own library
                    if target in generated:
                        target_folder = generated[target]
                    else:
                        problems.append(f'{where} "{target}" (a bare name that is neither beside '
                                        f'it nor generated)')
                        continue
                else:
                    target_folder = os.path.dirname(os.path.normpath(target)).replace(os.sep, "/")
                target_layer = layer_of(target_folder)
                if target_layer not in allowed:
                    problems.append(f'{where} "{target}"')
    return problems


def main(argv):
    if len(argv) > 2:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    here = os.path.dirname(os.path.abspath(__file__))
    root = argv[1] if len(argv) == 2 else os.path.dirname(here)
    if not os.path.isdir(root):
        print(f"check-layers.py: no folder {root}", file=sys.stderr)
        return 2
    problems = check(root)
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
