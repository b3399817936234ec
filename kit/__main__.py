# python3 -m kit: the kit run from its source, as the release's one file runs.
from .command import as_command

as_command()
