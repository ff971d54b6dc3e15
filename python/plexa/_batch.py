"""Batch renders (filled in below)."""
