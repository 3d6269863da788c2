"""A link fault: lanes that never align fail the bring-up with the link's code, and the timeline shows why."""

import pytest

import hirescam

pytestmark = pytest.mark.emulated


def test_lanes_that_never_align_fail_the_bring_up(open_board):
    board = open_board()
    board.fault("align", None)
    assert board.initialize() == -1
    assert all(level == 0 for _, level in board.history("ALIGNED"))
    assert board.violations() == []


def test_a_register_window_that_cannot_be_mapped_is_reported_not_fatal(open_board):
    board = open_board(fail=["mmap /dev/mem 19"])
    assert board.version().endswith("SYSID:unmapped")


def test_refusals_are_exceptions_with_the_board_message(open_board):
    board = open_board()
    with pytest.raises(hirescam.BoardError, match="no channel 8"):
        board.rail(8, 1.0)
    with pytest.raises(hirescam.BoardError, match="not a voltage: nan"):
        board.rail(0, float("nan"))
    with pytest.raises(hirescam.BoardError, match="out of range for exposure"):
        board.set_exposure(1 << 40)
