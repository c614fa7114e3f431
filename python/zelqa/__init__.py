"""The zelqa instance format. Its message classes live in ``zelqa.v1``."""
