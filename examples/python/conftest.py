"""The board the example suite runs on: the emulated board (default), or this camera board with --hardware."""

import os

import pytest

import hirescam

HERE = os.path.dirname(os.path.abspath(__file__))


def pytest_addoption(parser):
    parser.addoption("--hardware", action="store_true",
                     help="run on this camera board (as root) instead of the emulated board")
    parser.addoption("--board-dir", default=os.path.join(HERE, "..", "board"),
                     help="the board's files (default: the example board's)")
    parser.addoption("--plugin", default=None, help="the plug-in (default: the installed or built one)")


def pytest_configure(config):
    config.addinivalue_line("markers", "emulated: needs the emulated board's test face (skipped with --hardware)")


def pytest_collection_modifyitems(config, items):
    if not config.getoption("--hardware"):
        return
    skip = pytest.mark.skip(reason="needs the emulated board")
    for item in items:
        if "emulated" in item.keywords:
            item.add_marker(skip)


@pytest.fixture
def open_board(request):
    """Opens the board (with faults queued before its construction on the emulated board) and closes it after."""
    config = request.config
    opened = []

    def open_it(fail=()):
        board_dir = os.path.abspath(config.getoption("--board-dir"))
        plugin = config.getoption("--plugin")
        if config.getoption("--hardware"):
            board = hirescam.Board(board_dir, plugin=plugin)
        else:
            board = hirescam.EmulatedBoard(board_dir, plugin=plugin, fail=fail)
        opened.append(board)
        return board

    yield open_it
    for board in opened:
        board.close()


@pytest.fixture
def board(open_board):
    """The board, brought up."""
    opened = open_board()
    assert opened.initialize() == 0
    return opened
