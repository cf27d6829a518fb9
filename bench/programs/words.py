# words: word counts and the most frequent word of a generated 200 KB text.
import re
vocabulary = ["alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta", "iota", "kappa"]
seed = 7
parts = []
size = -1
while size < 200000:
    seed = (seed * 1103515245 + 12345) % 2147483648
    word = vocabulary[seed % 10] + str(seed % 13)
    parts.append(word)
    size += len(word) + 1
text = " ".join(parts)
word_pattern = re.compile(r"[a-z0-9]+")
for _ in range(120):
    counts = {}
    total = 0
    for word in word_pattern.findall(text):
        total += 1
        counts[word] = counts.get(word, 0) + 1
best = max(sorted(counts), key=lambda w: counts[w])
print(total, best, counts[best])
