"""Expands the content sources into scene files (see docs/content.md)."""
