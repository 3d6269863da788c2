"""The camera board from Python: the sensor-board plug-in's operations on the emulated board or on the board itself.

    with hirescam.EmulatedBoard("examples/board") as board:
        assert board.initialize() == 0
        board.set_exposure(10000)
        print(board.roi(), board.history("XRESET"))

Each method runs one command of the board's command table (the commands of camsim's scripts) and answers Python
values. A command that fails raises BoardError with the board's message; result codes of the board's operations
stay integers, as the camera framework sees them.
"""

import collections
import logging
import numbers
import operator
import os

from ._board import BoardError, HardwareBoard as _HardwareBoard, command_help as _command_help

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


def _word(value):
    """A Python value as a command's word: flags as 0 and 1."""
    return int(value) if isinstance(value, bool) else value


# A number argument is a Python integer (or what stands for one, as numpy's): a text such as "100" is a TypeError, as
# Python's own functions answer, not a number read from its characters.
_integer = operator.index


def _volts(value):
    """A voltage argument: a real number, not a text."""
    if not isinstance(value, numbers.Real) or isinstance(value, bool):
        raise TypeError("volts must be a real number, not %s" % type(value).__name__)
    return float(value)


class _Operations:
    """The board's operations and the emulated hardware's, each one command of the table."""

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

    # The plug-in's board operations.
    def sensor_type(self):
        return self._call("sensorType")[0]

    def initialize(self):
        return self._call("initialize")[0]

    def reset_fpga(self):
        return self._call("resetFpga")[0]

    def fpga_version(self):
        return self._call("fpgaVersion")[0]

    def camera_info(self):
        values = self._call("GetCameraInfo")
        return CameraInfo(values[0], values[1], values[2], Roi(*values[3]), *values[4:])

    def set_clock_setting(self, setting):
        return self._call("setClockSetting", _integer(setting))[0]

    def clock_setting(self):
        """(code, setting)"""
        return tuple(self._call("getClockSetting"))

    def set_exposure(self, microseconds):
        return self._call("setExposure", _integer(microseconds))[0]

    def exposure(self):
        return self._call("getExposure")[0]

    def min_frame_interval(self):
        return self._call("getMinFrameIntervalMicroS")[0]

    def set_frame_interval(self, microseconds):
        return self._call("setFrameInterval", _integer(microseconds))[0]

    def frame_interval(self):
        return self._call("getFrameInterval")[0]

    def set_roi(self, y, x=None, width=None, height=None):
        """set_roi(y, x, width, height) or set_roi(Roi(...))"""
        region = y if x is None else Roi(y, x, width, height)
        return self._call("setROI", *map(_integer, region))[0]

    def roi(self):
        return Roi(*self._call("getROI")[0])

    def image_roi(self):
        return Roi(*self._call("getImageROI")[0])

    def timing(self):
        """Timing(interval, exposure, readout, line_time, start_line, frame_state, rows): the timing at a glance:
        interval, exposure, readout and line time (us), exposure start line, frame state, readout rows (from the
        sensor's registers)"""
        values = self._call("timing")
        return Timing(*values[1:13:2], rows=tuple(values[13:15]))

    def set_vertical_bin(self, factor):
        return self._call("setVerticalBin", _integer(factor))[0]

    def vertical_bin(self):
        return self._call("getVerticalBin")[0]

    def set_horizontal_bin(self, factor):
        return self._call("setHorizontalBin", _integer(factor))[0]

    def horizontal_bin(self):
        return self._call("getHorizontalBin")[0]

    def set_shutter_mode(self, mode):
        return self._call("setShutterMode", _integer(mode))[0]

    def shutter_mode(self):
        return self._call("getShutterMode")[0]

    def set_bpp(self, mode):
        return self._call("setBPP", _integer(mode))[0]

    def set_color(self, color):
        return self._call("setColor", _word(bool(color)))[0]

    def set_test_pattern(self, pattern):
        return self._call("setTestPattern", _integer(pattern))[0]

    def test_pattern(self):
        return self._call("getTestPattern")[0]

    def set_trigger(self, mode):
        return self._call("setTrigger", _integer(mode))[0]

    def trigger(self):
        return self._call("getTrigger")[0]

    def skip_frames(self):
        """(answer, skip)"""
        return tuple(self._call("GetSkipFrames"))

    def peek(self, register):
        """(code, value) of a sensor register"""
        return tuple(self._call("peek", _integer(register)))

    def poke(self, register, value):
        return self._call("poke", _integer(register), _integer(value))[0]

    def validate(self):
        return self._call("validate")[0]

    def is_capturing(self):
        return self._call("isCapturing")[0]

    def start(self):
        return self._call("start")[0]

    def stop(self):
        return self._call("stop")[0]

    def temperature(self, sensor):
        return self._call("getTemperature", _integer(sensor))[0]

    def version(self):
        return self._call("getVersion")[0]

    def save(self, slot):
        return self._call("save", _integer(slot))[0]

    def recall(self, slot):
        return self._call("recall", _integer(slot))[0]

    def power(self, on):
        return self._call("power", _word(bool(on)))[0]

    def set_mirroring(self, horizontal, vertical):
        return self._call("setMirroring", _word(bool(horizontal)), _word(bool(vertical)))[0]

    def mirroring(self, vertical):
        """(code, mirrored)"""
        return tuple(self._call("getMirroring", _word(bool(vertical))))

    def set_number_of_roi(self, count):
        return self._call("setNumberOfROI", _integer(count))[0]

    def set_multiple_roi(self, index, region):
        return self._call("setMultipleROI", _integer(index), *map(_integer, region))[0]

    def program_multiple_roi(self):
        return self._call("programMultipleROI")[0]

    # The framework's commands: text commands, the register file, the trigger input.
    def custom_handlers(self):
        """Builds the board's handler chain (once): the names of its text commands."""
        return self._call("getCustomHandlers")

    def command(self, name, *arguments):
        """The handler chain's reply to a text command, e.g. command("SBPR", "1") -> "ACK"."""
        return self._call("command", name, *arguments)[0]

    def write(self, address, value):
        """Writes a register-file word: True when a handler took it."""
        return self._call("write", _integer(address), _integer(value))[1] == "handled"

    def read(self, address):
        return self._call("read", _integer(address))[1]

    def notify(self, kind, address, value):
        return self._call("notify", _integer(kind), _integer(address), _integer(value))[1] == "handled"

    def edge(self, level):
        """Drives the trigger input: True when the board's Handler took an edge."""
        return self._call("edge", _word(bool(level)))[1] == "delivered"

    # The emulated hardware's test face (refused with its name on the board itself).
    def spi(self, register):
        """The sensor register as received over SPI, or None when never written."""
        value = self._call("spi", _integer(register))[1]
        return None if value == "unwritten" else value

    def spi_frames(self):
        """(transfers, frames that were no register write)"""
        return tuple(self._call("spiframes"))

    def fpga(self, address, value=None):
        """An FPGA register by physical address, written first when value is given."""
        words = (_integer(address),) if value is None else (_integer(address), _integer(value))
        return self._call("fpga", *words)[1]

    def gpio(self, line):
        return self._call("gpio", line)[1]

    def pwm(self):
        """(period, duty, running, periods)"""
        return tuple(self._call("pwm"))

    def rail(self, channel, volts):
        return self._call("rail", _integer(channel), _volts(volts))[1]

    def fault(self, stage, delay):
        """fault("pll" | "dpa" | "align", microseconds or None for never), or fault("lanes", mask)"""
        return self._call("fault", stage, "never" if delay is None else _integer(delay))[1]

    def wiring(self, mask):
        return self._call("wiring", _integer(mask))[0]

    def fail(self, call, path, errno):
        """The next call (open, ioctl, read, write, mmap, poll) on path fails with errno."""
        self._call("fail", call, path, _integer(errno))

    # What the board's kernel and device tree do. The plug-in meets uio and sysram while its board is made: give
    # those as EmulatedBoard(board=[...]).
    def claim(self, address):
        """A kernel driver has claimed the I2C address on /dev/i2c-1: I2C_SLAVE answers EBUSY."""
        self._call("claim", _integer(address))

    def spi_mode(self, mode=None):
        """The sensor's spidev mode, set first to mode (0 to 3) when given, as another program would leave it."""
        return self._call("spimode", *(() if mode is None else (_integer(mode),)))[0]

    def uio(self, number):
        """The PWM's interrupt as the only UIO device, /dev/uio<number>, or none for None: the device's path."""
        value = self._call("uio", "none" if number is None else _integer(number))[0]
        return None if value == "none" else value

    def sysram(self, address, size):
        """The kernel owns the physical range as system RAM: /dev/mem refuses to map it (EPERM)."""
        self._call("sysram", _integer(address), _integer(size))

    def bridge(self, on):
        """The bridge to the FPGA; while it is off the next FPGA register access ends the process with SIGBUS."""
        self._call("bridge", "on" if on else "off")

    def time(self):
        """The virtual time in microseconds."""
        return self._call("time")[0]

    def advance(self, microseconds):
        return self._call("advance", _integer(microseconds))[0]

    # The frames the emulated board makes.
    def grab(self):
        """The next frame once read out, while capturing: (pixels, fields), pixels a NumPy uint16 array of
        height x width, fields a dict of what the models decoded (as frame() answers, without the statistics)."""
        grab = getattr(self._session, "grab", None)
        if grab is None:
            raise BoardError("grab: a command of the emulated board (camsim), refused on the real board")
        return grab()

    def grab_files(self, path, count=1, scale=1):
        """Writes the next count frames to path (.png, .tif, .fits, .raw; several as path-1...), scale times
        smaller: [(file, frame number), ...]"""
        values = self._call("grab", self._in_board_dir(path), count, "scale", scale)
        return list(zip(values[0::2], values[1::2]))

    def frame(self):
        """The last frame as the models made it: a dict of its fields and its pixels' min, mean and max."""
        values = self._call("frame")
        return dict(zip(values[0::2], values[1::2]))

    def scene(self, path):
        """What the sensor looks at: a grayscale PNG file stretched over the array, or "chart", the built-in one."""
        self._call("scene", path if path == "chart" else self._in_board_dir(path))

    def light(self, level, noise=0, seed=0):
        """The light on the scene (codes per ms at unity gain on white) and the noise's standard deviation in codes
        with its seed: (level, noise, seed)"""
        return tuple(self._call("light", level, noise, seed))

    # The timeline as data.
    def violations(self):
        """[(time_us, text), ...]: what the hardware would not have done."""
        lines, _ = self._session.listing("violations")
        return [line[1] for line in lines]

    def history(self, signal):
        """[(time_us, value), ...]: every change of the signal still on the timeline."""
        return self._call("history", signal)[1:]

    def held(self, signal, value, microseconds):
        """Asserts each stretch at value lasted at least microseconds: the shortest; else BoardError."""
        return self._call("held", "%s=%s" % (signal, _integer(value)), _integer(microseconds))[1]

    def before(self, first, second):
        """Asserts the first change first came before second: (time_us, time_us or None); else BoardError."""
        values = self._call("before", first, second)
        return values[1], None if values[3] == "never" else values[3]

    def trace(self, path):
        """Writes the timeline so far, and every later change, to path as a value change dump."""
        self._call("trace", self._in_board_dir(path))

    # seqforge on the emulated board's timing-generator core; paths relative to the board directory. What seqforge
    # prints goes to the process's standard output and error.
    def _timing_files(self, path, description):
        """The compiled timing file and its description, if it had one, as the command's words."""
        return [self._in_board_dir(name) for name in (path, description) if name is not None]

    def timing_load(self, path, description=None):
        """seqforge load's exit status (0, or -1 for its 255); description: the file's -d, if it had one."""
        return self._call("timing", "load", *self._timing_files(path, description))[1]

    def timing_verify(self, path, description=None):
        """seqforge verify's exit status: 0 every word matches, 1 some differ (each printed), -1 not read."""
        return self._call("timing", "verify", *self._timing_files(path, description))[1]

    def timing_dump(self):
        """seqforge decode's exit status; the core's whole RAM is printed decoded."""
        return self._call("timing", "dump")[1]


def _document_commands(operations, help):
    """Starts the docstring of each method that runs a command of the table with that command's own help line,
    so a method added for a new row is documented by the row itself; the method's own note, if any, follows."""
    for name, method in vars(operations).items():
        if name.startswith("_") or not callable(method):
            continue
        # The command's name is a constant of the method's code: self._call("NAME", ...).
        commands = [word for word in method.__code__.co_consts if isinstance(word, str) and word in help]
        if not commands:
            continue
        synopsis, summary = help[commands[0]]
        line = "%s: %s" % (synopsis, summary)
        method.__doc__ = line if method.__doc__ is None else line + "\n\n" + method.__doc__


_document_commands(_Operations, _command_help())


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
