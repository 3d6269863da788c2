"""The hirescam module's own behaviour: boards side by side on their own directories, the board's messages to
logging as they are written, the real board's refusal on a PC, values that match what camsim's scripts show, and the
methods made from the command table's rows."""

import inspect
import locale
import logging
import os
import shutil
import signal
import struct
import subprocess
import sys

import pytest

import hirescam

BOARD_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples", "board")


@pytest.fixture
def board():
    with hirescam.EmulatedBoard(BOARD_DIR) as opened:
        yield opened


def test_values_are_python_values(board):
    assert board.initialize() == 0
    assert board.roi() == hirescam.Roi(0, 0, 13280, 9184)
    info = board.camera_info()
    assert isinstance(info.model, str) and info.sensor_region == hirescam.Roi(0, 0, 13280, 9184)
    assert board.write(0x3A040, 2) is True
    assert board.read(0x3A040) == 2
    assert board.spi(0x7FFF) is None
    assert board.fault("pll", None) == "never"
    released = board.history("XRESET")[-1]
    assert released[1] == 1 and isinstance(released[0], int)


def test_the_timing_summary_shows_what_a_region_change_did(board):
    assert board.initialize() == 0
    assert board.set_exposure(20000) == 0
    assert board.set_roi(1000, 2000, 4096, 2048) == 0
    timing = board.timing()
    assert timing == hirescam.Timing(23134, 20000, 23134, pytest.approx(11.1111, abs=1e-4), 282, 0, (1032, 3079))
    assert isinstance(timing.line_time, float) and timing.interval == board.frame_interval()


def _board_dir(tmp_path, name, region, frame_interval, exposure, serial):
    """A copy of the example board files with its own start region, frame interval, exposure and serial number."""
    directory = tmp_path / name
    shutil.copytree(BOARD_DIR, directory)
    (directory / "120mxs_config.ini").write_text(
        "[Settings]\nLaneInvertMask = 0x0200443A\nRoiX = {1}\nRoiY = {0}\nRoiWidth = {2}\nRoiHeight = {3}\n"
        "FrameInterval = {4}\nExposureTime = {5}\nVerticalBin = 1\n".format(*region, frame_interval, exposure))
    (directory / "version" / "serial.txt").write_text(serial + "\n")
    return str(directory)


def test_two_boards_open_side_by_side_each_answer_from_their_own_files(tmp_path):
    here = os.getcwd()
    first_dir = _board_dir(tmp_path, "first", (0, 0, 13280, 9184), 106713, 80000, "SN-FIRST")
    second_dir = _board_dir(tmp_path, "second", (1000, 64, 6400, 4000), 300000, 150000, "SN-SECOND")
    with hirescam.EmulatedBoard(first_dir) as first, hirescam.EmulatedBoard(second_dir) as second:
        assert os.getcwd() == here
        assert first.initialize() == 0
        assert second.initialize() == 0
        assert first.roi() == hirescam.Roi(0, 0, 13280, 9184)
        assert second.roi() == hirescam.Roi(1000, 64, 6400, 4000)
        # Rounded down to whole lines: each configured interval bounds its own board's.
        assert first.frame_interval() <= 106713 < second.frame_interval() <= 300000
        assert '"SN-FIRST"' in first.version() and '"SN-SECOND"' in second.version()
        # The files a method names are the board's too: relative to its directory.
        first.trace("timeline.vcd")
        assert os.path.exists(os.path.join(first_dir, "timeline.vcd"))
        assert not os.path.exists(os.path.join(second_dir, "timeline.vcd"))
        # Each on its own emulated hardware: the second's clock has not moved while the first is set.
        second_time = second.time()
        first.set_exposure(20000)
        assert second.time() == second_time
        first.close()
        assert second.exposure() == 150000
    assert os.getcwd() == here


def test_closing_leaves_the_working_directory_and_allows_the_next_board():
    here = os.getcwd()
    with hirescam.EmulatedBoard(BOARD_DIR) as board:
        board.close()
        board.close()
    assert os.getcwd() == here
    with pytest.raises(hirescam.BoardError, match="closed"):
        board.time()
    with hirescam.EmulatedBoard(BOARD_DIR) as again:
        assert again.time() == 0


@pytest.mark.parametrize("make_path, error", [
    (lambda tmp_path: tmp_path / "missing", FileNotFoundError),
    (lambda tmp_path: tmp_path / "file", NotADirectoryError),
])
def test_a_board_directory_that_is_not_one_is_refused(tmp_path, make_path, error):
    (tmp_path / "file").write_text("")
    with pytest.raises(error):
        hirescam.EmulatedBoard(str(make_path(tmp_path)))


def test_the_board_messages_go_to_logging_by_category(caplog):
    caplog.set_level(logging.DEBUG, logger="hirescam")
    with hirescam.EmulatedBoard(BOARD_DIR, log_to_logging=True) as board:
        board.initialize()
    loggers = {record.name for record in caplog.records}
    assert "hirescam.sensor" in loggers
    assert any("Verifying voltages" in record.getMessage() for record in caplog.records)


def test_a_plugin_that_cannot_be_loaded_raises_with_the_loader_message():
    with pytest.raises(hirescam.BoardError, match="no-such-plugin.so"):
        hirescam.EmulatedBoard(BOARD_DIR, plugin="/nonexistent/no-such-plugin.so")
    with hirescam.EmulatedBoard(BOARD_DIR) as board:  # nothing was left open
        assert board.time() == 0


def test_the_board_itself_on_a_pc_names_what_it_lacks():
    with pytest.raises(hirescam.BoardError, match="the board lacks devices or GPIO lines"):
        hirescam.Board(BOARD_DIR, plugin=hirescam._default_plugin())


@pytest.mark.parametrize("set_up, code", [
    (["claim 0x49"], -4),                      # the converter's address held by a kernel driver: no rail measured
    (["sysram 0x12000000 0x1000000"], 16),     # the bad-pixel map's memory refused to /dev/mem: that core's bit
    (["uio none"], 4),                         # no UIO device: the PWM core's bit
    (["uio 0", "fail mmap /dev/mem 19"], 1),   # a set-up line and a fault together; the PWM found as /dev/uio0
])
def test_the_kernels_set_up_before_the_board_is_made(set_up, code):
    with hirescam.EmulatedBoard(BOARD_DIR, board=set_up) as board:
        assert board.initialize() == code


def test_the_kernels_set_up_on_an_open_board(board):
    assert board.spi_mode(1) == 1
    assert board.initialize() == 0
    assert board.spi_mode() == 0  # the plug-in set its own mode again
    assert board.uio(2) == "/dev/uio2"
    assert board.uio(None) is None
    board.claim(0x4a)
    board.bridge(True)
    with pytest.raises(hirescam.BoardError, match="not an I2C address: 0x80"):
        board.claim(0x80)
    with pytest.raises(hirescam.BoardError, match="not a memory range: 0x12000000 0 bytes"):
        board.sysram(0x12000000, 0)


def test_a_set_up_line_that_is_not_the_emulated_boards_is_refused():
    with pytest.raises(hirescam.BoardError, match="not a command of the emulated board: initialize"):
        hirescam.EmulatedBoard(BOARD_DIR, board=["initialize"])


def test_every_public_method_has_a_docstring():
    for board_class in (hirescam.EmulatedBoard, hirescam.Board):
        for name, member in inspect.getmembers(board_class, inspect.isfunction):
            if not name.startswith("_"):
                assert inspect.getdoc(member), "%s.%s has no docstring" % (board_class.__name__, name)


def test_a_commands_method_is_documented_by_the_tables_help_line(board):
    # The board's own help command lists the table's lines; each command's method starts with its line.
    lines, _ = board._session.listing("help")
    help_lines = {line[0] for line in lines}
    for name, member in inspect.getmembers(hirescam.EmulatedBoard, inspect.isfunction):
        if name.startswith("_") or name == "close":
            continue
        first = inspect.getdoc(member).split("\n")[0]
        assert first in help_lines, "%s: %r is no help line of the command table" % (name, first)
    assert inspect.getdoc(hirescam.EmulatedBoard.clock_setting) == "getClockSetting: code and setting\n\n(code, setting)"


def _compiled_timing_file(path, program, addresses=(7, 9, 11, 13)):
    """A compiled timing file in the built-in layout: versions, the 1024-word program field, four jump addresses,
    the program length, the name and a checksum."""
    words = list(program) + [0xA0000000] * (1024 - len(program))
    body = struct.pack("<HH1024I4II32s", 1, 1, *words, *addresses, len(program), b"python")
    path.write_bytes(body + struct.pack("<I", sum(body) & 0xFFFFFFFF))
    return str(path)


def test_seqforge_loads_verifies_and_dumps_the_emulated_timing_core(board, tmp_path, capfd):
    # JUMP 0 words with payloads 0x100 to 0x102.
    program = [0x100, 0x101, 0x102]
    path = _compiled_timing_file(tmp_path / "three.ctf", program)
    assert board.timing_load(path) == 0
    out, err = capfd.readouterr()
    assert "address Addr1 assigned to 7\n" in out
    assert err.endswith("MicroCode : Addr 0x0002 : Pyld 0x0102 : JUMP 0x0000, ALT ADDR 0\n")
    written = [value for _, value in board.history("FPGA_ADDRESS")]
    assert written.count(0xFF220018) == len(program), "each RAM word written on the timeline"

    assert board.timing_verify(path) == 0
    assert capfd.readouterr().out == "3 words verified\n"
    _compiled_timing_file(tmp_path / "three.ctf", [0x100, 0x999, 0x102])
    assert board.timing_verify(path) == 1
    assert capfd.readouterr().out == "Addr 0x0001 : expected 0x00000999 : found 0x00000101\n1 of 3 words differ\n"

    assert board.timing_dump() == 0
    err = capfd.readouterr().err
    assert err.startswith("MicroCode : Addr 0x0000 : Pyld 0x0100 : JUMP 0x0000, ALT ADDR 0\n")
    assert err.count("\n") == 1024, "the whole RAM"
    assert board.timing_load(str(tmp_path / "missing.ctf")) == -1
    assert "not able to open" in capfd.readouterr().err
    assert board.violations() == []


class _RecordingSession:
    """Stands for a board: each call's command and words are kept, and the values set beforehand answered."""

    def __init__(self):
        self.calls = []
        self.values = []

    def _call(self, name, *words):
        self.calls.append((name,) + words)
        return self.values

    @staticmethod
    def _in_board_dir(path):
        return "board/" + path


def _made(face, synopsis="newCommand N", summary="does a new thing: the code"):
    """A class with the one method the row makes, as the package makes its boards' methods from the table's rows."""
    operations = type("Operations", (_RecordingSession,), {})
    hirescam._add_commands(operations, [("newCommand", synopsis, summary, face)])
    return operations


def test_a_row_of_the_table_becomes_a_method_documented_by_its_help_line():
    operations = _made(("new_command", [("count", "integer", None, None), ("more", "integer", "", "None")],
                        ("value", 0, None), "(code)"), "newCommand N [M]")
    assert inspect.getdoc(operations.new_command) == "newCommand N [M]: does a new thing: the code\n\n(code)"
    assert str(inspect.signature(operations.new_command)) == "(self, count, more=None)"
    board = operations()
    board.values = [7]
    assert board.new_command(3) == 7 and board.new_command(3, more=4) == 7
    assert board.calls == [("newCommand", 3), ("newCommand", 3, 4)]


@pytest.mark.parametrize("kind, none, argument, word", [
    ("integer", None, 0x3A040, 0x3A040),
    ("integer", None, True, 1),                       # a bool is an int, as Python's own functions take it
    ("integer", "never", None, "never"),              # None stands for a word
    ("flag", None, "yes", 1),
    ("flag", None, 0, 0),
    ("text", None, "pll", "pll"),
    ("path", None, "trace.vcd", "board/trace.vcd"),  # named as the board names its files
    ("real", None, 2, 2.0),
    ("onoff", None, False, "off"),
])
def test_each_argument_kind_becomes_its_word(kind, none, argument, word):
    board = _made(("new_command", [("argument", kind, none, None)], ("nothing", 0, None), None))()
    assert board.new_command(argument) is None
    assert board.calls == [("newCommand", word)]


@pytest.mark.parametrize("kind, argument, message", [
    ("integer", "100", "str"),
    ("integer", 100.0, "float"),
    ("integer", None, "NoneType"),                    # without a word for None, None is no integer
    ("real", "2.5", "argument must be a real number, not str"),
    ("real", True, "argument must be a real number, not bool"),
])
def test_an_argument_of_the_wrong_type_is_refused_before_the_command_runs(kind, argument, message):
    board = _made(("new_command", [("argument", kind, None, None)], ("nothing", 0, None), None))()
    with pytest.raises(TypeError, match=message):
        board.new_command(argument)
    assert board.calls == []


@pytest.mark.parametrize("answer, values, expected", [
    (("value", 1, None), ["0x3a040", 2], 2),
    (("value", 1, "unwritten"), ["0x7fff", "unwritten"], None),
    (("value", 1, "unwritten"), ["0x10", 5], 5),
    (("is", 1, "handled"), ["0x3a040", "handled"], True),
    (("is", 1, "handled"), ["0x3a040", "unhandled"], False),
    (("tuple", 0, None), [0, 5], (0, 5)),
    (("list", 0, None), ["SBPR", "GBPR"], ["SBPR", "GBPR"]),
    (("region", 0, None), [(1, 2, 3, 4)], hirescam.Roi(1, 2, 3, 4)),
    (("nothing", 0, None), [0], None),
])
def test_each_answer_kind_converts_the_values(answer, values, expected):
    board = _made(("new_command", [], answer, None))()
    board.values = values
    result = board.new_command()
    assert result == expected and type(result) is type(expected)


def test_a_method_both_made_from_a_row_and_written_out_is_refused():
    written = type("Operations", (), {"new_command": lambda self: None})
    with pytest.raises(TypeError, match="Operations.new_command: made from the row of newCommand, and written out"):
        hirescam._add_commands(written, [("newCommand", "newCommand", "x", ("new_command", [], ("nothing", 0, None),
                                                                              None))])


def test_every_row_of_the_table_has_its_method_but_the_scripts_own():
    rows = hirescam._board.command_rows()
    made = {face[0]: name for name, _, _, face in rows if face is not None}
    written = {getattr(member, "_command", None) for member in vars(hirescam._Operations).values()}
    assert {name for name, _, _, _ in rows} - set(made.values()) - written == {"expect", "help"}
    for method, name in made.items():
        assert inspect.getdoc(getattr(hirescam.EmulatedBoard, method)).startswith(name)


def test_the_board_messages_reach_logging_while_the_call_runs():
    # The bridge to the FPGA off: initialize() ends the process with a bus error at its first FPGA access, so the
    # message it wrote before reaches logging only if it did as it was written.
    script = """if True:
        import logging, sys, hirescam
        class Shown(logging.Handler):
            def emit(self, record):
                sys.stdout.write("%s: %s\\n" % (record.name, record.getMessage()))
                sys.stdout.flush()
        logging.getLogger("hirescam").addHandler(Shown())
        logging.getLogger("hirescam").setLevel(logging.DEBUG)
        hirescam.EmulatedBoard(sys.argv[1], log_to_logging=True, board=["bridge off"]).initialize()
        print("initialize returned")
    """
    run = subprocess.run([sys.executable, "-c", script, BOARD_DIR], capture_output=True, text=True)
    assert run.returncode == -signal.SIGBUS, run.stderr
    assert run.stdout.endswith("hirescam.framework: status 6: Initializing FPGA...\n")


def test_a_board_dropped_without_close_is_closed_when_collected():
    here = os.getcwd()
    hirescam.EmulatedBoard(BOARD_DIR).initialize()  # the board is dropped at once
    assert os.getcwd() == here
    with hirescam.EmulatedBoard(BOARD_DIR) as again:  # no "another board is open"
        assert again.time() == 0


def test_a_closed_board_is_no_context():
    board = hirescam.EmulatedBoard(BOARD_DIR)
    board.close()
    with pytest.raises(hirescam.BoardError, match="the board is closed"):
        with board:
            pass


@pytest.mark.parametrize("call, error, message", [
    (lambda board: board.set_exposure(2**100), hirescam.BoardError, "out of range for exposure: " + str(2**100)),
    (lambda board: board.set_exposure(-2**100), hirescam.BoardError, "out of range for exposure: -" + str(2**100)),
    (lambda board: board.set_exposure("100"), TypeError, "str"),
    (lambda board: board.set_exposure(100.0), TypeError, "float"),
    (lambda board: board.set_roi(hirescam.Roi("0", 0, 64, 64)), TypeError, "str"),
    (lambda board: board.poke("0x10", 1), TypeError, "str"),
    (lambda board: board.rail(0, "2.5"), TypeError, "volts must be a real number, not str"),
    (lambda board: board.advance("10"), TypeError, "str"),
])
def test_number_arguments_are_numbers(board, call, error, message):
    with pytest.raises(error, match=message):
        call(board)
    assert board.time() == 0, "nothing ran"


def test_a_path_with_a_nul_is_refused_before_it_is_cut():
    for arguments in ({"plugin": "/nonexistent/a\x00b"}, {"device": "/dev/spidev0.0\x00x"}):
        with pytest.raises(ValueError, match="embedded null character"):
            hirescam.EmulatedBoard(BOARD_DIR, **arguments)
    with hirescam.EmulatedBoard(BOARD_DIR) as board:  # nothing was left open
        assert board.time() == 0


def test_a_keyboard_interrupt_in_a_log_handler_reaches_the_caller(caplog):
    class Raising(logging.Handler):
        def __init__(self, error):
            super().__init__()
            self.error = error

        def emit(self, record):
            raise self.error

    def raising_from_handler(error, call):
        handler = Raising(error)
        logger.addHandler(handler)
        try:
            return call()
        finally:
            logger.removeHandler(handler)

    caplog.set_level(logging.DEBUG, logger="hirescam")
    logger = logging.getLogger("hirescam")
    with hirescam.EmulatedBoard(BOARD_DIR, log_to_logging=True) as board:
        # A handler's error is reported as logging reports one, and the call goes on.
        assert raising_from_handler(ValueError("a handler's fault"), board.initialize) == 0
        with pytest.raises(KeyboardInterrupt):
            raising_from_handler(KeyboardInterrupt, lambda: board.set_exposure(20000))
        assert board.exposure() == 20000
    # Also when the command fails after its messages: the interrupt, not its BoardError.
    with hirescam.EmulatedBoard(BOARD_DIR, log_to_logging=True, board=["advance 4611686018427387903"]) as board:
        with pytest.raises(KeyboardInterrupt):
            raising_from_handler(KeyboardInterrupt, board.initialize)


def test_a_voltage_is_read_with_a_point_whatever_the_locale(board, tmp_path, monkeypatch):
    # A locale whose decimal separator is a comma, made here so that the test needs no generated system locale.
    made = subprocess.run(["localedef", "-i", "de_DE", "-f", "UTF-8", str(tmp_path / "de_DE.UTF-8")],
                          capture_output=True, text=True)
    assert made.returncode in (0, 1), made.stderr  # 1: made, with warnings
    monkeypatch.setenv("LOCPATH", str(tmp_path))
    previous = locale.setlocale(locale.LC_ALL)
    locale.setlocale(locale.LC_ALL, "de_DE.UTF-8")
    try:
        assert locale.localeconv()["decimal_point"] == ","
        assert board.rail(0, 2.5) == pytest.approx(2.5)
    finally:
        locale.setlocale(locale.LC_ALL, previous)


def test_from_a_build_tree_the_build_trees_plugin_comes_first(tmp_path):
    # The package three levels below a directory that holds a libhirescam.so.0 of its own, as a build tree inside
    # the source tree is when a plug-in was copied to the top.
    package = tmp_path / "build" / "python" / "hirescam"
    shutil.copytree(os.path.dirname(hirescam.__file__), package)
    (tmp_path / "libhirescam.so.0").write_bytes(b"not this build's")
    # The copy's modules find the build's libraries where this process found them (their RUNPATH is relative to
    # the build tree), and it runs elsewhere than here, so that the copy is what it imports.
    build = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(hirescam.__file__))))
    with open("/proc/self/maps") as maps:
        mapped = {line.split()[-1] for line in maps if ".so" in line}
    libraries = {os.path.dirname(path) for path in mapped if path.startswith(build + os.sep)}
    environment = dict(os.environ, PYTHONPATH=str(package.parent), LD_LIBRARY_PATH=os.pathsep.join(libraries))
    script = "import hirescam; print(hirescam.__file__); print(hirescam._default_plugin())"
    imported, shown = subprocess.run([sys.executable, "-c", script], env=environment, cwd=tmp_path,
                                     capture_output=True, text=True, check=True).stdout.split()
    assert imported == str(package / "__init__.py")
    assert shown == hirescam._default_plugin()
    assert shown != str(tmp_path / "libhirescam.so.0")
