"""The client's windows as a screen reader reads them, over AT-SPI.

Run by atspi-walk.sh inside the client's D-Bus session, with the demo account's
e-mail and password. Everything is done through the accessibility tree, as
assistive technology does it: the fields are filled through their text
interface, buttons and tabs are pressed through their actions. Checked:
  - no control a user can press, type in, tick or focus is showing without a
    name, in the login window (each tab), the main window's pages (domain list,
    record page and its row editor, batch jobs and each of their tabs, message
    center, search, history, settings, about) and the quit question;
  - the showing cells of the domain table and the record table have a name, a
    column header with a name and, beside the row's first cell, that cell as
    row header; the controls placed in them are the cells' children (the cell
    is their parent), named after their row;
  - a navigation button's press action shows its page (and only it);
  - the quit question reads its text, and its cancel button closes it.
Every wait is for a condition, with a deadline.
"""
import sys
import time

import pyatspi

WAIT = 60.0

INTERACTIVE = {
    pyatspi.ROLE_PUSH_BUTTON,
    pyatspi.ROLE_TOGGLE_BUTTON,
    pyatspi.ROLE_CHECK_BOX,
    pyatspi.ROLE_RADIO_BUTTON,
    pyatspi.ROLE_COMBO_BOX,
    pyatspi.ROLE_ENTRY,
    pyatspi.ROLE_TEXT,
    pyatspi.ROLE_PASSWORD_TEXT,
    pyatspi.ROLE_SPIN_BUTTON,
    pyatspi.ROLE_LINK,
    pyatspi.ROLE_PAGE_TAB,
    pyatspi.ROLE_MENU_ITEM,
    pyatspi.ROLE_SLIDER,
    pyatspi.ROLE_TABLE_CELL,
}


class Failure(Exception):
    pass


problems = []


def note(where, what):
    problems.append("%s: %s" % (where, what))


def wait_for(what, condition, timeout=WAIT):
    deadline = time.monotonic() + timeout
    while True:
        try:
            found = condition()
        except Exception:  # a node that went away while it was read
            found = None
        if found:
            return found
        if time.monotonic() > deadline:
            raise Failure("timed out waiting for " + what)
        time.sleep(0.05)


def children(acc):
    for i in range(acc.childCount):
        child = acc.getChildAtIndex(i)
        if child is not None:
            yield child


def showing(acc):
    return acc.getState().contains(pyatspi.STATE_SHOWING)


def walk(acc):
    """The showing nodes under acc (acc included), depth first."""
    if not showing(acc):
        return
    yield acc
    for child in children(acc):
        yield from walk(child)


def label(acc):
    return '%s "%s"' % (acc.getRoleName(), acc.name)


def path(acc):
    parts = []
    node = acc
    while node is not None and node.getRole() != pyatspi.ROLE_APPLICATION and len(parts) < 30:
        parts.append(label(node))
        node = node.parent
    return " < ".join(parts)


def same(a, b):
    return a is not None and b is not None and a.path == b.path


def actions(acc):
    try:
        action = acc.queryAction()
    except NotImplementedError:
        return []
    return [action.getName(i) for i in range(action.nActions)]


def press(acc, name="Press"):
    action = acc.queryAction()
    for i in range(action.nActions):
        if action.getName(i) == name:
            action.doAction(i)
            return
    raise Failure("%s has no action %s (it has %s)" % (path(acc), name, actions(acc)))


def is_current_tab(tab):
    # Qt marks the current tab of a tab bar as focused (it has no selected state).
    states = tab.getState()
    return states.contains(pyatspi.STATE_SELECTED) or states.contains(pyatspi.STATE_FOCUSED)


def is_interactive(acc):
    role = acc.getRole()
    if role in INTERACTIVE:
        return True
    if acc.getState().contains(pyatspi.STATE_FOCUSABLE):
        return True
    return any(a in ("Press", "Toggle", "click") for a in actions(acc))


def find(root, role, name=None, within=None):
    for acc in walk(root):
        if acc.getRole() == role and (name is None or acc.name.strip() == name):
            if within is None or within(acc):
                return acc
    return None


def check_named(root, where):
    """Notes every showing interactive control under root without a name."""
    checked = 0
    for acc in walk(root):
        if is_interactive(acc):
            checked += 1
            if not acc.name.strip():
                note(where, "unnamed " + path(acc))
    print("%s: %d controls" % (where, checked))


def check_table(table, where, key_column, min_rows, control_columns):
    """The showing cells of a table: names, column and row context, and the
    controls placed in them (every cell of control_columns holds some)."""
    cells = table.queryTable()
    rows_seen = 0
    for row in range(cells.nRows):
        key = cells.getAccessibleAt(row, key_column)
        if key is None or not showing(key):
            continue
        rows_seen += 1
        key_name = key.name.strip()
        if not key_name:
            note(where, "row %d: its key cell has no name" % row)
        row_header = cells.getRowHeader(row)
        if not same(row_header, key):
            note(where, "row %d: its row header is %s, not its key cell" % (row, row_header and label(row_header)))
        for column in range(cells.nColumns):
            cell = cells.getAccessibleAt(row, column)
            if cell is None or not showing(cell):
                continue
            at = "%s cell %d,%d" % (where, row, column)
            if cell.getRole() != pyatspi.ROLE_TABLE_CELL:
                note(at, "is a %s, not a table cell" % cell.getRoleName())
            if not cell.name.strip():
                note(at, "has no name")
            if cells.getRowAtIndex(cell.getIndexInParent()) != row or cells.getColumnAtIndex(cell.getIndexInParent()) != column:
                note(at, "does not know its row and column")
            header = cells.getColumnHeader(column)
            if header is None or not header.name.strip():
                note(at, "has no named column header")
            # The cell's controls: its children, named after the row.
            controls = [acc for child in children(cell) for acc in walk(child) if is_interactive(acc)]
            if column in control_columns and not controls:
                note(at, "holds no controls as its children")
            for control in controls:
                if not control.name.strip():
                    note(at, "unnamed control " + path(control))
                elif key_name and key_name not in control.name + " " + control.description:
                    note(at, "%s does not say its row (%s)" % (label(control), key_name))
                node = control.parent
                while node is not None and not same(node, cell) and not same(node, table):
                    node = node.parent
                if not same(node, cell):
                    note(at, "the parent chain of %s does not lead to its cell" % label(control))
    print("%s: %d rows showing" % (where, rows_seen))
    if rows_seen < min_rows:
        note(where, "only %d rows showing, wanted at least %d" % (rows_seen, min_rows))


def cell_controls(table, row, column, role):
    cell = table.queryTable().getAccessibleAt(row, column)
    if cell is None:
        return []
    return [acc for child in children(cell) for acc in walk(child) if acc.getRole() == role]


def main(email, password):
    desktop = pyatspi.Registry.getDesktop(0)

    def client():
        for app in children(desktop):
            if app.name == "zonary":
                return app
        return None

    app = wait_for("the client in the accessibility registry", client)

    def window_with(role, name):
        def search():
            for frame in children(app):
                if showing(frame) and find(frame, role, name):
                    return frame
            return None

        return search

    # ---- the login window, each of its tabs
    login = wait_for("the login window", window_with(pyatspi.ROLE_PAGE_TAB, "账号登录"))
    tabs = [tab for tab in walk(login) if tab.getRole() == pyatspi.ROLE_PAGE_TAB]
    if len(tabs) < 2:
        note("login window", "%d tabs" % len(tabs))
    for tab in tabs:
        press(tab)
        wait_for("the login tab " + tab.name, lambda: is_current_tab(tab))
        check_named(login, "login window, tab " + tab.name)
    account_tab = find(login, pyatspi.ROLE_PAGE_TAB, "账号登录")
    press(account_tab)
    email_field = wait_for("the e-mail field", lambda: find(login, pyatspi.ROLE_TEXT, "邮箱"))
    password_field = find(login, pyatspi.ROLE_PASSWORD_TEXT, "密码")
    if password_field is None:
        raise Failure("the login window has no password field named 密码")
    email_field.queryEditableText().setTextContents(email)
    password_field.queryEditableText().setTextContents(password)
    press(wait_for("the sign-in button", lambda: find(login, pyatspi.ROLE_PUSH_BUTTON, "登  录")))

    # ---- the main window: the domain list
    main_window = wait_for("the main window", window_with(pyatspi.ROLE_PAGE_TAB, "域名管理"))

    def filled(table):
        # The first row is made: its first cell shows, with its name.
        cells = table.queryTable()
        first = cells.getAccessibleAt(0, 0) if cells.nRows > 0 else None
        return first is not None and showing(first) and first.name.strip() != ""

    def domain_table():
        table = find(main_window, pyatspi.ROLE_TABLE, "域名列表")
        return table if table is not None and filled(table) else None

    domains = wait_for("the domain table with its rows", domain_table)
    navigation = {tab.name: tab for tab in walk(main_window) if tab.getRole() == pyatspi.ROLE_PAGE_TAB}
    pages = wait_for("the page stack", lambda: find(main_window, pyatspi.ROLE_LAYERED_PANE, within=lambda p: any(c.name == "域名管理" for c in children(p))))
    check_named(main_window, "domain list")
    check_table(domains, "domain table", 0, 3, {0, 1})

    # ---- a domain's records, through the name button in its cell
    name_button = cell_controls(domains, 0, 0, pyatspi.ROLE_PUSH_BUTTON)
    if not name_button:
        raise Failure("the first domain row has no name button in its cell")
    domain_name = name_button[0].name
    press(name_button[0])

    records = wait_for(
        "the records of " + domain_name,
        lambda: find(main_window, pyatspi.ROLE_TABLE, "解析记录列表", within=filled),
    )
    check_named(main_window, "record page of " + domain_name)
    check_table(records, "record table", 0, 2, set(range(7)))

    # A new record's row editor: its fields are the cells' children.
    press(wait_for("the new record button", lambda: find(main_window, pyatspi.ROLE_PUSH_BUTTON, "添加解析")))

    def editor_fields():
        # Reached through the cells that hold them.
        fields = [
            acc
            for cell in children(records)
            if cell.getRole() == pyatspi.ROLE_TABLE_CELL
            for acc in walk(cell)
            if acc.getRole() in (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY, pyatspi.ROLE_COMBO_BOX)
        ]
        return fields if fields else None

    fields = wait_for("the row editor's fields in the record table's cells", editor_fields)
    if len(fields) < 4:
        note("row editor", "only %d fields in the cells: %s" % (len(fields), [label(f) for f in fields]))
    check_named(main_window, "record page with a new record's editor")
    cancel = find(records, pyatspi.ROLE_PUSH_BUTTON, "取消")
    if cancel is None:
        raise Failure("the row editor has no cancel button in the table")
    press(cancel)
    wait_for("the row editor to close", lambda: not editor_fields())

    # ---- each navigation button's press action shows its page, and only it
    def shown_pages():
        return [page.name for page in children(pages) if showing(page)]

    for name in ["批量作业", "消息中心", "搜索记录", "变更历史", "设置", "关于", "域名管理"]:
        button = navigation.get(name)
        if button is None:
            note("navigation", "no navigation button " + name)
            continue
        press(button)
        try:
            wait_for("the page " + name, lambda: shown_pages() == [name])
        except Failure:
            note("navigation", "pressing %s shows %s" % (name, shown_pages()))
            continue
        if not button.getState().contains(pyatspi.STATE_CHECKED):
            note("navigation", name + " is not checked once its page shows")
        page = next(page for page in children(pages) if page.name == name)
        page_tabs = [tab for tab in walk(page) if tab.getRole() == pyatspi.ROLE_PAGE_TAB]
        if page_tabs:
            for tab in page_tabs:
                press(tab)
                wait_for("the tab " + tab.name, lambda: is_current_tab(tab))
                check_named(main_window, "page %s, tab %s" % (name, tab.name))
        else:
            check_named(main_window, "page " + name)

    # ---- a question box: the window's close button asks before quitting
    close = find(main_window, pyatspi.ROLE_PUSH_BUTTON, "关闭")
    if close is None:
        raise Failure("the main window has no close button")
    press(close)

    def question():
        for frame in children(app):
            if showing(frame) and not same(frame, main_window) and not same(frame, login):
                if any("确定要退出吗" in acc.name or "确定要退出吗" in acc.description for acc in walk(frame)):
                    return frame
        return None

    box = wait_for("the quit question", question)
    check_named(box, "quit question")
    if "确定要退出吗" not in box.name + " " + box.description:
        note("quit question", "the box itself does not read its text: %s / %s" % (box.name, box.description))
    cancel = find(box, pyatspi.ROLE_PUSH_BUTTON, "取消")
    if cancel is None:
        raise Failure("the quit question has no 取消 button")
    press(cancel)
    wait_for("the quit question to close", lambda: not question())
    if not showing(main_window):
        note("quit question", "cancelling it closed the main window")


if __name__ == "__main__":
    try:
        main(sys.argv[1], sys.argv[2])
    except Failure as failure:
        problems.append(str(failure))
    for problem in problems:
        print("FAIL: " + problem, file=sys.stderr)
    sys.exit(1 if problems else 0)
