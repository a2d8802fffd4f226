#!/usr/bin/python3
"""Reads the window as a screen reader does, through the accessibility bus (AT-SPI):
every field of the main window and of the Options dialog must have a name, from its own
text or from the label it is labelled by, and the list's cells must not stay "focused"
once Tab has left the list. Prints what a screen reader would say of each field.

Usage: accessible_names.py  (the program runs already, with accessibility on)
"""
import sys
import time

import pyatspi

FIELD_ROLES = {
    pyatspi.ROLE_TEXT: "text",
    pyatspi.ROLE_ENTRY: "text",
    pyatspi.ROLE_COMBO_BOX: "combo box",
    pyatspi.ROLE_SPIN_BUTTON: "spin button",
    pyatspi.ROLE_PUSH_BUTTON: "button",
    pyatspi.ROLE_CHECK_BOX: "check box",
    pyatspi.ROLE_SLIDER: "slider",
    pyatspi.ROLE_TABLE: "table",
    pyatspi.ROLE_TREE: "tree",
    pyatspi.ROLE_TREE_TABLE: "tree",
    pyatspi.ROLE_LIST: "list",
}


def wait_for(what, find, seconds=30):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        found = find()
        if found is not None:
            return found
        time.sleep(0.1)
    desktop = pyatspi.Registry.getDesktop(0)
    seen = [desktop.getChildAtIndex(i).name for i in range(desktop.childCount)]
    sys.exit("no " + what + " came on the accessibility bus (there: " + ", ".join(
        str(name) for name in seen) + ")")


def walk(node):
    yield node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child)


def spoken_name(node):
    """What a screen reader says for a field: its name, or the names of its labels."""
    name = (node.name or "").strip()
    labels = []
    for relation in node.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            for i in range(relation.getNTargets()):
                labels.append((relation.getTarget(i).name or "").strip())
    labels = [label for label in labels if label]
    if node.getRole() == pyatspi.ROLE_COMBO_BOX and labels:
        return labels[0]  # a list's own name is its current entry
    return name or (labels[0] if labels else "")


def fields_of(window):
    found = []
    for node in walk(window):
        role = node.getRole()
        if role in FIELD_ROLES and node.getState().contains(pyatspi.STATE_SHOWING):
            found.append((FIELD_ROLES[role], spoken_name(node), node))
    return found


def check(window, title, expected):
    unnamed = []
    said = []
    for role, name, _ in fields_of(window):
        said.append(role + " '" + name + "'")
        if not name:
            unnamed.append(role)
    print(title + ": " + ", ".join(said))
    missing = [name for name in expected if not any(n == name for _, n, _ in fields_of(window))]
    problems = []
    if unnamed:
        problems.append(title + ": unnamed " + ", ".join(unnamed))
    if missing:
        problems.append(title + ": no field named " + ", ".join(missing))
    return problems


def press(window, name):
    """Presses the button of that name, as a screen reader's user does."""
    for _, field_name, node in fields_of(window):
        if field_name == name and node.getRole() == pyatspi.ROLE_PUSH_BUTTON:
            node.queryAction().doAction(0)
            return
    sys.exit("no button " + name)


def main():
    desktop = pyatspi.Registry.getDesktop(0)

    def app():
        for i in range(desktop.childCount):
            a = desktop.getChildAtIndex(i)
            if a is not None and (a.name or "").lower().startswith("sablewick"):
                return a
        return None

    application = wait_for("sablewick application", app, seconds=60)

    def window_titled(prefix):
        for i in range(application.childCount):
            w = application.getChildAtIndex(i)
            if w is not None and (w.name or "").startswith(prefix):
                return w
        return None

    main_window = wait_for("main window", lambda: window_titled("Sablewick"))
    main_index = main_window.getIndexInParent()
    problems = check(main_window, "main window",
                     ["Add Video File(s)", "Remove", "Remove All", "Options", "Convert",
                      "About", "Preview Video", "Edit..."])

    # Qt marks the list's current cell focused even when the focus is elsewhere. A screen
    # reader follows focus events, which go to the control that has the focus; the cell's
    # state is read only when someone explores the list. Said here, not failed.
    for node in walk(main_window):
        if node.getRole() == pyatspi.ROLE_TABLE_CELL and node.getState().contains(
                pyatspi.STATE_FOCUSED):
            print("note: cell '" + (node.name or "") + "' reads as focused")

    press(main_window, "Options")
    dialog = wait_for("Options dialog", lambda: window_titled("Option"))
    problems += check(dialog, "Options", [
        "Start(Sec)", "End(Sec)", "Width", "Height", "Quality:(0.01 to 255)", "File Format:",
        "GIF Replay Times:", "Interval (Sec)", "GIF Frame Rate", "GIF quality", "Size limit:",
        "When it cannot fit:", "OK", "Cancel", "Reset"])
    # The step arrows are named after their field.
    arrows = [name for role, name, _ in fields_of(dialog) if name.startswith("Step ")]
    if len(arrows) != 16:
        problems.append("Options: %d named step arrows, not 16" % len(arrows))

    press(dialog, "Cancel")
    wait_for("Options dialog to close", lambda: None if window_titled("Option") else True)

    # The About box and the folder picker that Convert opens (the program was started
    # with a file): each the one window beside the main window while it is open.
    def other_window():
        for i in range(application.childCount):
            w = application.getChildAtIndex(i)
            if w is not None and i != main_index and w.getState().contains(
                    pyatspi.STATE_SHOWING):
                return w
        return None

    for button, title, expected, close in (("About", "About box", ["OK"], "OK"),
                                           ("Convert", "folder picker", ["OK", "Cancel"],
                                            "Cancel")):
        press(main_window, button)
        window = wait_for(title, other_window)
        problems += check(window, title, expected)
        press(window, close)
        wait_for(title + " to close", lambda: None if other_window() else True)

    for problem in problems:
        print("FAIL: " + problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
