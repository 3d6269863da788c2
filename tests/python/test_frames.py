"""Frames of the emulated board from Python: grab() as a NumPy array with its fields, the files grab_files()
writes, frame()'s statistics, and the scene and light the sensor sees."""

import os
import struct
import zlib

import numpy
import pytest

import hirescam

BOARD_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples", "board")
REGION = hirescam.Roi(2400, 64, 256, 32)


@pytest.fixture
def board():
    with hirescam.EmulatedBoard(BOARD_DIR) as opened:
        assert opened.initialize() == 0
        assert opened.set_roi(REGION) == 0
        yield opened


@pytest.fixture
def capturing(board):
    assert board.start() == 0
    board.grab()  # the first frame's light began with the capture state, part of an interval
    yield board
    board.stop()


def gray16_png(path, rows):
    """A 16-bit grayscale PNG of rows (lists of values), written by hand."""
    height, width = len(rows), len(rows[0])
    raw = b"".join(b"\0" + struct.pack(">%dH" % width, *row) for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    with open(path, "wb") as png:
        png.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 16, 0, 0, 0, 0))
                  + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def test_grab_refuses_while_not_capturing(board):
    with pytest.raises(hirescam.BoardError, match="not capturing"):
        board.grab()


def test_grab_is_the_region_as_uint16_with_the_fields_frame_shows(capturing):
    pixels, fields = capturing.grab()
    assert pixels.dtype == numpy.uint16 and pixels.shape == (REGION.height, REGION.width)
    assert hirescam.Roi(fields["y"], fields["x"], fields["width"], fields["height"]) == capturing.image_roi()
    assert fields["exposure"] == capturing.exposure()
    assert (fields["gain"], fields["bias"], fields["biason"], fields["source"]) == (15, 400, 1, "chart")
    shown = capturing.frame()
    assert {name: shown[name] for name in fields} == fields
    assert (shown["min"], shown["max"]) == (pixels.min(), pixels.max())
    assert shown["mean"] == pytest.approx(pixels.mean(), rel=1e-5)


def test_files_hold_the_frames_pixels(capturing, tmp_path):
    # The chart without noise: each frame of one capture alike.
    pixels, fields = capturing.grab()
    written = capturing.grab_files(str(tmp_path / "frame.raw"), 2)
    assert [name for name, _ in written] == [str(tmp_path / "frame-1.raw"), str(tmp_path / "frame-2.raw")]
    assert [number for _, number in written] == [fields["seq"] + 1, fields["seq"] + 2]
    raw = numpy.fromfile(written[0][0], dtype="<u2").reshape(pixels.shape)
    assert numpy.array_equal(raw, pixels)

    # A preview: each 4 x 4 block's mean, halves rounded up.
    ((preview_name, _),) = capturing.grab_files(str(tmp_path / "preview.raw"), scale=4)
    preview = numpy.fromfile(preview_name, dtype="<u2").reshape(REGION.height // 4, REGION.width // 4)
    blocks = pixels.reshape(REGION.height // 4, 4, REGION.width // 4, 4).astype(numpy.uint64).sum(axis=(1, 3))
    assert numpy.array_equal(preview, (blocks + 8) // 16)

    # FITS: the fields as header keywords, the pixels as 16-bit integers offset by 32768.
    ((fits_name, number),) = capturing.grab_files(str(tmp_path / "frame.fits"))
    with open(fits_name, "rb") as fits:
        data = fits.read()
    header = [data[i:i + 80].decode() for i in range(0, 2880, 80)]
    keywords = {card[:8].strip(): card[10:].split("/")[0].strip() for card in header if card[8:10] == "= "}
    assert keywords["NAXIS1"] == str(REGION.width) and keywords["NAXIS2"] == str(REGION.height)
    assert keywords["SEQ"] == str(number) and keywords["EXPOSURE"] == str(fields["exposure"])
    assert int(keywords["READEND"]) - int(keywords["READSTRT"]) == fields["end"] - fields["start"]
    assert keywords["SOURCE"] == "'chart   '" and keywords["BZERO"] == "32768"
    stored = numpy.frombuffer(data[2880:2880 + pixels.size * 2], dtype=">i2").reshape(pixels.shape)
    assert numpy.array_equal(stored.astype(numpy.int32) + 32768, pixels)

    # PNG keeps 12 significant bits of 16: each value shifted up by 4, the depth in the sBIT chunk.
    ((png_name, _),) = capturing.grab_files(str(tmp_path / "frame.png"))
    with open(png_name, "rb") as png:
        data = png.read()
    width, height, bits = struct.unpack(">IIB", data[16:25])
    assert (width, height, bits) == (REGION.width, REGION.height, 16)
    assert data[data.index(b"sBIT") + 4] == fields["depth"] == 12
    with pytest.raises(hirescam.BoardError, match="none of .png, .tif, .fits and .raw"):
        capturing.grab_files(str(tmp_path / "frame.jpg"))


def test_the_sensor_sees_the_scene_in_the_light_given(board, tmp_path):
    # Two by two pixels stretched over the array: each a quarter of it, meeting at column 6640 and row 4592.
    gray16_png(str(tmp_path / "quarters.png"), [[0, 65535], [65535, 0]])
    board.scene(str(tmp_path / "quarters.png"))
    assert board.set_roi(hirescam.Roi(4576, 6624, 32, 32)) == 0
    assert board.start() == 0
    board.grab()
    pixels, fields = board.grab()
    assert fields["source"] == "scene"
    # Black less the bias is 0; white at 80 ms, gain 8 and 2 codes per ms: 1280 codes, shifted up by one.
    assert (pixels[:16, :16] == 0).all() and (pixels[16:, 16:] == 0).all()
    assert (pixels[:16, 16:] == 2560).all() and (pixels[16:, :16] == 2560).all()

    assert board.light(0) == (0.0, 0.0, 0)
    dark, _ = board.grab()
    assert (dark == 0).all()
    board.light(0, 3, 7)
    noisy, _ = board.grab()
    again, _ = board.grab()
    assert noisy.std() > 0 and not numpy.array_equal(noisy, again), "the noise differs from frame to frame"
    board.stop()
