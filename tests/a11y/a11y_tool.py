#!/usr/bin/python3
"""Drives a program's windows through the accessibility bus (AT-SPI) only: no
pointer and no key event reaches the program. The end-to-end tests run it on
the session bus that they started for the program under test.

  a11y_tool.py press PID NAME [WINDOW]
                                  run the default action of the button NAME
                                  (of the window named WINDOW when given)
  a11y_tool.py page PID INDEX     select the page INDEX (0 first) of the
                                  shown page tabs
  a11y_tool.py windows PID        list PID's shown windows, one per line
                                  ("role name")
  a11y_tool.py unnamed PID        list the controls of PID's windows without a
                                  name, one per line ("role in window")
  a11y_tool.py focused PID        print the role and name of the control that
                                  has the keyboard focus
  a11y_tool.py dump PID           print the tree of PID's shown windows: role,
                                  name and the names of the "labelled by" labels

Exit status 0 when done, 1 when PID has no such control, 2 on a usage error.
"""
import sys
import time

import pyatspi

# Roles that the player reaches and a screen reader announces by name.
NAMED_ROLES = {
    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX,
    pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_TEXT, pyatspi.ROLE_PASSWORD_TEXT,
    pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_SLIDER, pyatspi.ROLE_SPIN_BUTTON,
    pyatspi.ROLE_LIST, pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_PAGE_TAB,
    pyatspi.ROLE_PROGRESS_BAR, pyatspi.ROLE_FRAME, pyatspi.ROLE_DIALOG,
    pyatspi.ROLE_ALERT, pyatspi.ROLE_ENTRY,
}


def application(pid, wait_s=60):
    """The accessible application of process PID, once it has registered;
    None and what the desktop showed at the last look otherwise."""
    deadline = time.monotonic() + wait_s
    seen = []
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        seen = []
        for app in desktop:
            try:
                if app is None:
                    continue
                app_pid = app.get_process_id()
                children = app.childCount
                seen.append("%s (process %d, %d windows)" % (app.name, app_pid, children))
                if app_pid == pid and children > 0:
                    return app, seen
            except Exception as error:  # an application that went away meanwhile
                seen.append("an application that didn't answer: %s" % error)
                continue
        time.sleep(0.2)
    return None, seen


def walk(node, depth=0):
    yield node
    if depth > 40:
        return
    try:
        children = list(node)
    except Exception:  # a part that went away meanwhile (a web page being replaced, say)
        return
    for child in children:
        if child is not None:
            yield from walk(child, depth + 1)


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def shown_windows(app):
    return [window for window in app if window is not None and showing(window)]


def press(app, name, window_name=None, wait_s=20):
    """Waits until the button NAME is shown and enabled, then runs its action."""
    deadline = time.monotonic() + wait_s
    while time.monotonic() < deadline:
        for window in shown_windows(app):
            if window_name is not None and window.name != window_name:
                continue
            for node in walk(window):
                if (node.getRole() == pyatspi.ROLE_PUSH_BUTTON and node.name == name
                        and showing(node)
                        and node.getState().contains(pyatspi.STATE_SENSITIVE)):
                    node.queryAction().doAction(0)
                    return 0
        time.sleep(0.2)
    print("no enabled button named %r" % name)
    return 1


def page(app, index):
    for window in shown_windows(app):
        for node in walk(window):
            if node.getRole() == pyatspi.ROLE_PAGE_TAB_LIST and showing(node):
                node.querySelection().selectChild(index)
                return 0
    print("no page tabs")
    return 1


def windows(app):
    for window in shown_windows(app):
        print("%s %s" % (window.getRoleName(), window.name))
    return 0


def unnamed(app):
    for window in shown_windows(app):
        for node in walk(window):
            if node.getRole() in NAMED_ROLES and showing(node) and not node.name.strip():
                print("%s in %s" % (node.getRoleName(), window.name))
    return 0


def labels_of(node):
    names = []
    for relation in node.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            for i in range(relation.getNTargets()):
                names.append(relation.getTarget(i).name)
    return names


def dump(app):
    for window in shown_windows(app):
        stack = [(window, 0)]
        while stack:
            node, depth = stack.pop()
            if not showing(node):
                continue
            labels = labels_of(node)
            print("%s%s %r%s" % ("  " * depth, node.getRoleName(), node.name,
                                 " <- %r" % labels if labels else ""))
            stack.extend((child, depth + 1) for child in reversed(list(node)) if child is not None)
    return 0


def focused(app):
    for node in walk(app):
        if node.getState().contains(pyatspi.STATE_FOCUSED) and node.getRole() not in (
                pyatspi.ROLE_FRAME, pyatspi.ROLE_DIALOG, pyatspi.ROLE_WINDOW):
            print("%s %s" % (node.getRoleName(), node.name))
            return 0
    print("nothing")
    return 0


COMMANDS = {
    # name: (the arguments after PID, the command)
    "press": ((1, 2), lambda app, args: press(app, *args)),
    "page": ((1,), lambda app, args: page(app, int(args[0]))),
    "windows": ((0,), lambda app, args: windows(app)),
    "unnamed": ((0,), lambda app, args: unnamed(app)),
    "focused": ((0,), lambda app, args: focused(app)),
    "dump": ((0,), lambda app, args: dump(app)),
}


def main(argv):
    command = COMMANDS.get(argv[1]) if len(argv) >= 3 else None
    if command is None or len(argv) - 3 not in command[0]:
        print(__doc__)
        return 2
    pid = int(argv[2])
    app, seen = application(pid)
    if app is None:
        print("no accessible application for process %d; the desktop had: %s"
              % (pid, "; ".join(seen) or "nothing"))
        return 1
    return command[1](app, argv[3:])


if __name__ == "__main__":
    sys.exit(main(sys.argv))
