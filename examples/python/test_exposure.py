"""Exposure against frame interval: the interval always fits the exposure and the sensor's readout time."""

EXPOSURE_WORD = 0x3A004
INTERVAL_WORD = 0x3A000

SWEEP_US = [100, 1_000, 10_000, 33_333, 100_000, 250_000, 1_000_000, 20_000]


def test_a_new_exposure_moves_the_frame_interval_to_fit_it(board):
    readout = board.min_frame_interval()
    for exposure in SWEEP_US:  # up, then down again: each step starts from the one before
        assert board.set_exposure(exposure) == 0
        interval = board.frame_interval()
        # Never shorter than the readout nor than the exposure, and no longer than the exposure plus one readout.
        assert readout <= interval <= exposure + readout, exposure
        assert board.exposure() <= interval
        assert board.read(EXPOSURE_WORD) == board.exposure()
        assert board.read(INTERVAL_WORD) == interval


def test_an_interval_shorter_than_the_readout_becomes_the_readout(board):
    assert board.set_frame_interval(1) == 0
    assert board.frame_interval() == board.min_frame_interval()
    assert board.exposure() <= board.frame_interval()
