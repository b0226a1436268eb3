"""The columns of an import as numpy arrays and as a pandas DataFrame."""

from __future__ import annotations

import numpy as np

from . import _pellim

COLUMNS = ("line", "code", "name", "value", "value_a", "value_b", "kind")
CODES = list(_pellim.CODES)
# Code -1 (a record of no known code, which the plug-in never makes) indexes the last entry.
_CODE_TEXT = np.array(CODES + ["?"])


def check_columns(columns):
    if columns is None:
        return list(COLUMNS)
    if isinstance(columns, str) or not hasattr(columns, "__iter__"):
        raise TypeError(f"columns must be a list of column names, not {type(columns).__name__}")
    chosen = list(columns)
    for name in chosen:
        if not isinstance(name, str):
            raise TypeError(f"column names are str, not {type(name).__name__}")
        if name not in COLUMNS:
            raise ValueError(f"no column {name!r}; the columns are {', '.join(COLUMNS)}")
    return chosen


def column_bits(columns):
    """The chosen columns as the import takes them: only those are stored."""
    bits = 0
    for column in columns:
        bits |= _pellim.COLUMN_BITS[column]
    return bits


def names_of(result):
    """Each record's name: the import's distinct names, one str each, taken by number."""
    if "name_column" in result:
        return result["name_column"]
    parts = result.get("name_parts") or [(result["names"], result["name"])]
    return _pellim.take_names(parts)


def arrays(result, columns, start=0):
    out = {}
    for column in columns:
        if column == "code":
            out[column] = _CODE_TEXT[result["code"]]
        elif column == "name":
            out[column] = names_of(result)
        else:
            out[column] = result[column]
    return out


def _pandas_column(result, column, pd):
    if column == "code":
        return pd.Categorical.from_codes(result["code"], categories=CODES)
    if column == "name":
        return names_of(result)
    if column == "kind":
        kind = result["kind"]
        return pd.arrays.IntegerArray(kind, kind == 0)
    return result[column]


def frame(result, columns, start=0, leading=None):
    """The DataFrame of the columns, its index counting from start; leading, if given, is a
    (name, values) put first."""
    import pandas as pd

    data = {}
    if leading is not None:
        data[leading[0]] = leading[1]
    for column in columns:
        data[column] = _pandas_column(result, column, pd)
    # The index is given so that a frame of no columns still has a row a record.
    records = result["records"]
    return pd.DataFrame(data, index=pd.RangeIndex(start, start + records), copy=False)


def empty_result():
    return {
        "line": np.empty(0, np.int64), "code": np.empty(0, np.int8),
        "name": np.empty(0, np.int32), "names": [],
        "value": np.empty(0, np.float64), "value_a": np.empty(0, np.float64),
        "value_b": np.empty(0, np.float64), "kind": np.empty(0, np.int8), "records": 0,
    }


def concatenate(results):
    """One result of several imports, in order; the numbers of names are renumbered."""
    if not results:
        return empty_result()
    joined = {"records": sum(r["records"] for r in results)}
    for column in ("line", "code", "value", "value_a", "value_b", "kind"):
        if column in results[0]:
            joined[column] = np.concatenate([r[column] for r in results])
    # The name column is made at once from every file's distinct names.
    if "name" in results[0]:
        joined["name_parts"] = [(r["names"], r["name"]) for r in results]
    return joined
