"""The lab's default genetic algorithm as a DEAP user writes it, for speed
beside ga_ik_lab: population 10, two 10-bit genes (angles n / 128 radians of
the two links, 5 and 4 long, toward the target (2, 3)), roulette on
1 - f / S, a swap of the second gene's tail of 1 to 5 bits, bit-flip
mutation 2/100, the best carried over, stop at distance 0.05. Prints, for
seeds FIRST to LAST, the evaluations, the CPU seconds and the median
evaluations to a solution.

    python3 bench/peers/deap_ga.py [FIRST] [LAST]
"""
import math
import random
import statistics
import sys
import time

from deap import base, creator, tools

BITS, POPULATION, STOP, MAX_GENERATIONS = 10, 10, 0.05, 1_000_000

creator.create("Distance", base.Fitness, weights=(-1.0,))
creator.create("Arm", list, fitness=creator.Distance)


def distance(individual):
    first = int("".join(map(str, individual[:BITS])), 2) / 128
    second = int("".join(map(str, individual[BITS:])), 2) / 128
    x = 5 * math.cos(first) + 4 * math.cos(first + second)
    y = 5 * math.sin(first) + 4 * math.sin(first + second)
    return (math.hypot(2 - x, 3 - y),)


def roulette(population, k):
    # selRoulette is for fitness to maximise: the wheel of 1 - f / S.
    total = sum(member.fitness.values[0] for member in population)
    weights = [1 - member.fitness.values[0] / total for member in population]
    return random.choices(population, weights=weights, k=k)


def tail_swap(a, b):
    tail = random.randint(1, 5)
    a[-tail:], b[-tail:] = b[-tail:], a[-tail:]
    return a, b


toolbox = base.Toolbox()
toolbox.register("bit", random.randint, 0, 1)
toolbox.register("individual", tools.initRepeat, creator.Arm, toolbox.bit, 2 * BITS)
toolbox.register("population", tools.initRepeat, list, toolbox.individual)
toolbox.register("evaluate", distance)
toolbox.register("mate", tail_swap)
toolbox.register("mutate", tools.mutFlipBit, indpb=0.02)


def run(seed):
    """The evaluations the run made and whether it solved."""
    random.seed(seed)
    population = toolbox.population(n=POPULATION)
    for member in population:
        member.fitness.values = toolbox.evaluate(member)
    evaluations = POPULATION
    for _ in range(MAX_GENERATIONS):
        best = tools.selBest(population, 1)[0]
        if best.fitness.values[0] <= STOP:
            return evaluations, True
        children = []
        while len(children) < POPULATION:
            a, b = roulette(population, 2)
            if a is b:
                continue
            a, b = toolbox.mate(toolbox.clone(a), toolbox.clone(b))
            children += [a, b]
        for child in children:
            toolbox.mutate(child)
            child.fitness.values = toolbox.evaluate(child)
        evaluations += POPULATION
        worst = max(range(POPULATION), key=lambda i: children[i].fitness.values[0])
        children[worst] = toolbox.clone(best)
        population = children
    return evaluations, False


def main():
    first = int(sys.argv[1]) if len(sys.argv) > 1 else 1
    last = int(sys.argv[2]) if len(sys.argv) > 2 else 200
    start = time.process_time()
    ends = [run(seed) for seed in range(first, last + 1)]
    seconds = time.process_time() - start
    evaluations = sum(e for e, _ in ends)
    solved = [e for e, s in ends if s]
    print(f"{evaluations} {seconds:.3f} {statistics.median(solved) if solved else 'none'}")


if __name__ == "__main__":
    main()
