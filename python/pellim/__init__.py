"""pellim: data files read through the Pellim plug-in into pandas and numpy.

>>> import pellim
>>> df = pellim.read("examples/sample.M")
>>> df = pellim.read_many("data/**/*.L")
>>> for part in pellim.read("big.L", chunksize=100_000): ...

The plug-in itself (Pellim.so) does the reading, loaded the way a host application loads it,
so the records are exactly those ``pellim dump`` shows. pellim.dask reads on a Dask cluster.
"""

from ._errors import FormatError, PartialReadWarning
from ._lint import lint, lint_many
from ._many import read_many
from ._parts import PartsReader
from ._pellim import VERSION as __version__
from ._pellim import ModuleError
from ._reader import check, info, read, read_arrays

__all__ = ["FormatError", "ModuleError", "PartialReadWarning", "PartsReader", "check", "info",
           "lint", "lint_many", "read", "read_arrays", "read_many"]

# The classes show as the package's own, where users meet them.
for _exported in (FormatError, ModuleError, PartialReadWarning, PartsReader):
    _exported.__module__ = __name__
del _exported
