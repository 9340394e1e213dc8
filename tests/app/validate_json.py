#!/usr/bin/env python3
"""Validates the JSON document on standard input against the schema named on
the command line; prints each error and exits 1 when there is one."""
import json
import sys

from jsonschema import Draft7Validator

with open(sys.argv[1], encoding="utf-8") as f:
    schema = json.load(f)
Draft7Validator.check_schema(schema)
document = json.load(sys.stdin)
errors = sorted(Draft7Validator(schema).iter_errors(document), key=str)
for error in errors:
    print(f"{list(error.absolute_path)}: {error.message}", file=sys.stderr)
sys.exit(1 if errors else 0)
