"""The camera board from Python: the sensor-board plug-in's operations on the emulated board or on the board itself.

    with hirescam.EmulatedBoard("examples/board") as board:
        assert board.initialize() == 0
        board.set_exposure(10000)
        print(board.roi(), board.history("XRESET"))

Each method runs one command of the board's command table (the commands of camsim's scripts) and answers Python
values. The methods are made from the table's rows when the package is imported: each row says its method's name,
arguments and answer; the few whose answer is no plain value (a NumPy array, a named tuple) are written out here. A
command that fails raises BoardError with the board's message; result codes of the board's operations stay integers,
as the camera framework sees them.
"""

import collections
import logging
import numbers
import operator
import os

from ._board import BoardError, HardwareBoard as _HardwareBoard, command_rows as _command_rows

__all__ = ["Board", "BoardError", "CameraInfo", "EmulatedBoard", "Roi", "Timing"]

Roi = collections.namedtuple("Roi", "y x width height")
CameraInfo = collections.namedtuple(
    "CameraInfo", "code model maker sensor_region color_filter effective_width effective_height")
# Microseconds, but the line time a float, the start line, the frame state and rows (first, last) as the sensor's
# registers hold them.
Timing = collections.namedtuple(
    "Timing", "interval exposure readout line_time start_line frame_state rows")

_PACKAGE = os.path.dirname(os.path.abspath(__file__))
# Installed: <prefix>/lib/python3/dist-packages/hirescam beside <prefix>/lib/libhirescam.so.0.
_INSTALLED_PLUGIN = os.path.normpath(os.path.join(_PACKAGE, "..", "..", "..", "libhirescam.so.0"))


def _default_plugin():
    """The plug-in of the build tree the package was built in, or of the same installation.

    The build tree's comes first: in a build tree the installation's place is the source tree's top, where any
    libhirescam.so.0 is none of this build's."""
    try:
        from ._build_tree import PLUGIN
    except ImportError:
        return _INSTALLED_PLUGIN
    return PLUGIN


def _python_logging(category, level, text):
    """The log sink's message to the logger hirescam.<category>, without the line end the sink writes."""
    logging.getLogger("hirescam." + category).log(level, "%s", text.rstrip("\n"))




# A number argument is a Python integer (or what stands for one, as numpy's): a text such as "100" is a TypeError, as
# Python's own functions answer, not a number read from its characters.
_integer = operator.index


def _real(value, name):
    """A real-number argument (volts, a light level): an int or a float, not a text."""
    if not isinstance(value, numbers.Real) or isinstance(value, bool):
        raise TypeError("%s must be a real number, not %s" % (name, type(value).__name__))
    return float(value)


# Each argument kind of the table's rows as the expression that makes its word from the argument named a.
_WORDS = {
    "integer": "_integer({a})",
    "flag": "int(bool({a}))",
    "text": "{a}",
    "path": "self._in_board_dir({a})",
    "real": "_real({a}, {a!r})",
    "onoff": "('on' if {a} else 'off')",
}


def _word_source(argument, kind, none):
    word = _WORDS[kind].format(a=argument)
    if none is None:
        return word
    if none == "":
        return "*(() if {a} is None else ({w},))".format(a=argument, w=word)
    return "({n!r} if {a} is None else {w})".format(n=none, a=argument, w=word)


def _answer_source(call, kind, index, word):
    if kind == "nothing":
        return call
    if kind == "value" and word is not None:
        return "value = {c}[{i}]\n    return None if value == {w!r} else value".format(c=call, i=index, w=word)
    source = {
        "value": "{c}[{i}]",
        "is": "{c}[{i}] == {w!r}",
        "tuple": "tuple({c})",
        "list": "{c}",
        "region": "Roi(*{c}[{i}])",
    }[kind]
    return "return " + source.format(c=call, i=index, w=word)


def _generated_method(command, help_line, method, parameters, answer, note):
    """The method of one row of the table, compiled from its source as namedtuple makes its methods, so that it
    costs what a method written out costs and shows its arguments' names to help() and inspect."""
    signature = ["self"] + [name if default is None else "%s=%s" % (name, default)
                            for name, _, _, default in parameters]
    words = [repr(command)] + [_word_source(name, kind, none) for name, kind, none, _ in parameters]
    call = "self._call(%s)" % ", ".join(words)
    source = "def %s(%s):\n    %s\n" % (method, ", ".join(signature), _answer_source(call, *answer))
    namespace = {"_integer": _integer, "_real": _real, "Roi": Roi}
    exec(source, namespace)  # the package's own source, made from the table's rows
    function = namespace[method]
    function.__doc__ = help_line if note is None else help_line + "\n\n" + note
    function.__module__ = __name__
    return function


def _runs(command):
    """Marks a method written out here as the Python face of the command's row, which documents it."""
    def marked(method):
        method._command = command
        return method
    return marked


def _add_commands(operations, rows):
    """Gives operations a method for each row of the table that describes one, and starts the docstring of each
    method written out for a row with that row's help line (the method's own note, if any, follows)."""
    help_lines = {name: "%s: %s" % (synopsis, summary) for name, synopsis, summary, _ in rows}
    for member in vars(operations).values():
        command = getattr(member, "_command", None)
        if command is not None:
            line = help_lines[command]
            member.__doc__ = line if member.__doc__ is None else line + "\n\n" + member.__doc__
    for name, _, _, face in rows:
        if face is None:
            continue
        method = face[0]
        if method in vars(operations):
            raise TypeError("%s.%s: made from the row of %s, and written out as well" %
                            (operations.__name__, method, name))
        generated = _generated_method(name, help_lines[name], *face)
        generated.__qualname__ = "%s.%s" % (operations.__qualname__, method)
        setattr(operations, method, generated)


class _Operations:
    """The board's operations and the emulated hardware's, each one command of the table. Most methods are made from
    the table's rows (_add_commands); those written out here convert what the table's values cannot say alone."""

    def __init__(self, board_dir, open_session):
        self._session = None
        # Each board reads its files from its own directory, so boards on different directories can be open at once.
        # A directory that cannot be listed is refused as opening it would be (FileNotFoundError, NotADirectoryError,
        # ValueError for a NUL character).
        self._board_dir = os.path.abspath(board_dir)
        os.scandir(self._board_dir).close()
        self._session = open_session(self._board_dir)
        self._call = self._session.call

    def _in_board_dir(self, path):
        """A file name the methods take as the board's files are named: relative to the board directory."""
        return os.path.join(self._board_dir, path)

    def close(self):
        """Deletes the board and unloads the plug-in; closing again does nothing."""
        session, self._session = self._session, None
        if session is not None:
            session.close()

    def __del__(self):
        self.close()

    def __enter__(self):
        if self._session is None:
            raise BoardError("the board is closed")
        return self

    def __exit__(self, *exception):
        self.close()

    @_runs("GetCameraInfo")
    def camera_info(self):
        values = self._call("GetCameraInfo")
        return CameraInfo(values[0], values[1], values[2], Roi(*values[3]), *values[4:])

    @_runs("setROI")
    def set_roi(self, y, x=None, width=None, height=None):
        """set_roi(y, x, width, height) or set_roi(Roi(...))"""
        region = y if x is None else Roi(y, x, width, height)
        return self._call("setROI", *map(_integer, region))[0]

    @_runs("setMultipleROI")
    def set_multiple_roi(self, index, region):
        return self._call("setMultipleROI", _integer(index), *map(_integer, region))[0]

    @_runs("timing")
    def timing(self):
        """Timing(interval, exposure, readout, line_time, start_line, frame_state, rows): the timing at a glance:
        interval, exposure, readout and line time (us), exposure start line, frame state, readout rows (from the
        sensor's registers)"""
        values = self._call("timing")
        return Timing(*values[1:13:2], rows=tuple(values[13:15]))

    @_runs("command")
    def command(self, name, *arguments):
        """The handler chain's reply to a text command, e.g. command("SBPR", "1") -> "ACK"."""
        return self._call("command", name, *arguments)[0]

    # The frames the emulated board makes.
    @_runs("grab")
    def grab(self):
        """The next frame once read out, while capturing: (pixels, fields), pixels a NumPy uint16 array of
        height x width, fields a dict of what the models decoded (as frame() answers, without the statistics)."""
        grab = getattr(self._session, "grab", None)
        if grab is None:
            raise BoardError("grab: a command of the emulated board (camsim), refused on the real board")
        return grab()

    @_runs("grab")
    def grab_files(self, path, count=1, scale=1):
        """Writes the next count frames to path (.png, .tif, .fits, .raw; several as path-1...), scale times
        smaller: [(file, frame number), ...]"""
        values = self._call("grab", self._in_board_dir(path), _integer(count), "scale", _integer(scale))
        return list(zip(values[0::2], values[1::2]))

    @_runs("frame")
    def frame(self):
        """The last frame as the models made it: a dict of its fields and its pixels' min, mean and max."""
        values = self._call("frame")
        return dict(zip(values[0::2], values[1::2]))

    @_runs("scene")
    def scene(self, path):
        """What the sensor looks at: a grayscale PNG file stretched over the array, or "chart", the built-in one."""
        self._call("scene", path if path == "chart" else self._in_board_dir(path))

    # The timeline as data.
    @_runs("violations")
    def violations(self):
        """[(time_us, text), ...]: what the hardware would not have done."""
        lines, _ = self._session.listing("violations")
        return [line[1] for line in lines]

    @_runs("history")
    def history(self, signal):
        """[(time_us, value), ...]: every change of the signal still on the timeline."""
        return self._call("history", signal)[1:]

    @_runs("held")
    def held(self, signal, value, microseconds):
        """Asserts each stretch at value lasted at least microseconds: the shortest; else BoardError."""
        return self._call("held", "%s=%s" % (signal, _integer(value)), _integer(microseconds))[1]

    @_runs("before")
    def before(self, first, second):
        """Asserts the first change first came before second: (time_us, time_us or None); else BoardError."""
        values = self._call("before", first, second)
        return values[1], None if values[3] == "never" else values[3]

    # seqforge on the emulated board's timing-generator core; paths relative to the board directory. What seqforge
    # prints goes to the process's standard output and error.
    def _timing_files(self, path, description):
        """The compiled timing file and its description, if it had one, as the command's words."""
        return [self._in_board_dir(name) for name in (path, description) if name is not None]

    @_runs("timing")
    def timing_load(self, path, description=None):
        """seqforge load's exit status (0, or -1 for its 255); description: the file's -d, if it had one."""
        return self._call("timing", "load", *self._timing_files(path, description))[1]

    @_runs("timing")
    def timing_verify(self, path, description=None):
        """seqforge verify's exit status: 0 every word matches, 1 some differ (each printed), -1 not read."""
        return self._call("timing", "verify", *self._timing_files(path, description))[1]

    @_runs("timing")
    def timing_dump(self):
        """seqforge decode's exit status; the core's whole RAM is printed decoded."""
        return self._call("timing", "dump")[1]


_add_commands(_Operations, _command_rows())


class EmulatedBoard(_Operations):
    """The plug-in on the emulated camera board, as camsim runs it; board_dir holds the board's files."""

    def __init__(self, board_dir, plugin=None, device="/dev/spidev0.0", fail=(), board=(), log_to_logging=False):
        from ._emulated import EmulatedSession

        plugin = os.path.abspath(plugin or _default_plugin())
        sink = _python_logging if log_to_logging else None
        set_up = ["fail " + fault for fault in fail] + list(board)
        super().__init__(board_dir, lambda directory: EmulatedSession(directory, plugin, device, set_up, sink))


class Board(_Operations):
    """The plug-in on this camera board through the Linux backend, as camrun runs it (as root)."""

    def __init__(self, board_dir, plugin=None, device="/dev/spidev0.0", log_to_logging=False):
        plugin = os.path.abspath(plugin or _default_plugin())
        sink = _python_logging if log_to_logging else None
        super().__init__(board_dir, lambda directory: _HardwareBoard(directory, plugin, device, sink))
