"""The bring-up on the strict emulated board: its result, and the sensor's power-up timing read from the timeline."""

import pytest

import hirescam

pytestmark = pytest.mark.emulated

# The sensor's power-up: held in reset at least 300 ms, then released 10 ms before its supplies are read; the
# master clock and the first register frame only after that.
RESET_HOLD_US = 300_000
RELEASE_WAIT_US = 10_000


def changes_to(history, value):
    return [time for time, level in history if level == value]


def test_bringup_leaves_no_violation_and_a_locked_link(board):
    assert board.violations() == []
    assert board.history("ALIGNED")[-1][1] == 1
    assert board.is_capturing() is False


def test_power_up_holds_reset_then_starts_the_clock(board):
    # Every stretch in reset, from the start of the timeline, lasted the whole hold before the release.
    assert board.held("XRESET", 0, RESET_HOLD_US) >= RESET_HOLD_US
    released_at = changes_to(board.history("XRESET"), 1)[-1]
    assert released_at >= RESET_HOLD_US

    clock_on = changes_to(board.history("MCLK_ENABLE"), 1)[0]
    assert clock_on - released_at >= RELEASE_WAIT_US
    first_frame = board.history("SPI_REGISTER")[0][0]
    assert first_frame >= clock_on
    assert board.before("MCLK_ENABLE=1", "SPI_REGISTER") == (clock_on, first_frame)


def test_a_timing_assertion_that_does_not_hold_raises_with_the_board_message(board):
    with pytest.raises(hirescam.BoardError, match=r"XRESET=0 held only \d+ us from \d+ us"):
        board.held("XRESET", 0, 10 * RESET_HOLD_US)


def test_a_sensor_rail_out_of_limits_fails_the_power_up(open_board):
    board = open_board()
    board.rail(3, 1.2)  # A_VDD_1V7 below its 1.60 V minimum
    assert board.initialize() == -4
